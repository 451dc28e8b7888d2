// The emulated PC: what the system's code sees of the platform.
//
// The library talks to the machine only the way a DOS program of its time
// did: BIOS interrupts with registers, DOS services, I/O ports, text video
// memory at segment B800h, the C library's heap and its file calls on DOS
// paths. Everything here acts on the machine installed as current (see
// machine.h); nothing here touches the host directly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string_view>

namespace corvana::pc {

// The general registers of an interrupt call, with the byte halves and the
// two flags the services report through.
struct Regs {
  uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
  bool carry = false;  // DOS: set on error
  bool zero = false;   // INT 16h AH=01h: set when no key is waiting

  uint8_t ah() const { return static_cast<uint8_t>(ax >> 8); }
  uint8_t al() const { return static_cast<uint8_t>(ax); }
  uint8_t bh() const { return static_cast<uint8_t>(bx >> 8); }
  uint8_t bl() const { return static_cast<uint8_t>(bx); }
  uint8_t ch() const { return static_cast<uint8_t>(cx >> 8); }
  uint8_t cl() const { return static_cast<uint8_t>(cx); }
  uint8_t dh() const { return static_cast<uint8_t>(dx >> 8); }
  uint8_t dl() const { return static_cast<uint8_t>(dx); }
  void ah(uint8_t v) { ax = static_cast<uint16_t>((ax & 0x00FF) | (v << 8)); }
  void al(uint8_t v) { ax = static_cast<uint16_t>((ax & 0xFF00) | v); }
  void bh(uint8_t v) { bx = static_cast<uint16_t>((bx & 0x00FF) | (v << 8)); }
  void bl(uint8_t v) { bx = static_cast<uint16_t>((bx & 0xFF00) | v); }
  void ch(uint8_t v) { cx = static_cast<uint16_t>((cx & 0x00FF) | (v << 8)); }
  void cl(uint8_t v) { cx = static_cast<uint16_t>((cx & 0xFF00) | v); }
  void dh(uint8_t v) { dx = static_cast<uint16_t>((dx & 0x00FF) | (v << 8)); }
  void dl(uint8_t v) { dx = static_cast<uint16_t>((dx & 0xFF00) | v); }
};

// BIOS and DOS interrupts.
void int10(Regs& r);  // video
void int12(Regs& r);  // conventional memory size in KB (AX)
void int16(Regs& r);  // keyboard
void int21(Regs& r);  // DOS: 08h, 2Ch, 2Dh, 30h, 36h, 4Ch

// I/O ports: 42h, 43h (timer channel 2), 61h (speaker gate), 3BAh (mono
// status). Other ports read as FFh and ignore writes.
uint8_t inp(uint16_t port);
void outp(uint16_t port, uint8_t value);

// A counted busy loop of `iterations` empty passes, as a program of the time
// timed its delays. 2801 passes take about 10 ms of emulated time.
void delay_loop(uint32_t iterations);
inline constexpr uint32_t loops_per_10ms = 2801;

// Text video memory at B800h: 8 pages of 4096 bytes; page n starts at
// n * 4096 and holds 80x25 cells of character then attribute.
inline constexpr std::size_t page_bytes = 4096;
inline constexpr std::size_t page_count = 8;
inline constexpr std::size_t video_memory_bytes = page_bytes * page_count;
uint8_t* video_memory();  // video_memory_bytes long

// The C library's heap, within the machine's heap budget. heap_alloc gives
// null when the block would take the heap past its budget.
void* heap_alloc(std::size_t n);
void heap_free(void* block);

// The C library's file and directory calls on DOS paths (drive letter,
// backslashes, current drive and directory, case-insensitive, 8.3 names).
// Modes r, w, rt, wt translate line ends as DOS does; rb, wb do not; x after
// a writing mode (wx, wbx, wtx) makes the file new, and refuses with EEXIST a
// name that anything holds (a file, directory or link). The result is an
// ordinary stream for fprintf, fscanf, fgets, fread, fwrite and fclose; null
// with errno set when the file cannot be opened. Only regular files open: a
// pipe, socket or device on a drive is refused at once (EACCES), never
// waited on, and so is a file none may write when it is opened to write. A
// file of other names (hard links) is never written through: w makes it
// anew under its name, with its mode, and a leaves it refused (EACCES).
std::FILE* dos_fopen(const char* path, const char* mode);
// A file the program's command line names by the host's own path (a
// script's file to show), opened to read in binary as dos_fopen opens one:
// only a regular file, never waited on; null with errno (ENOENT, EISDIR, or
// EACCES for anything else that is no file).
std::FILE* dos_fopen_given(const char* host_path);
// Rewrites an existing file in place with `count` bytes, in a dos_fopen
// writing mode's text or binary rule, for a file that cannot be replaced
// (no room beside it): 0, or -1 with errno. The file is never cut before the
// new bytes are written; where they cannot all be written, the file is put
// back as it was. Refused (EACCES) like a file that cannot be written: one
// with other names (hard links), which a write would reach.
int dos_rewrite(const char* path, const char* mode, const void* data, std::size_t count);
// From here the stream, open for reading, reads at most `bytes` more of its
// file and then ends as at the file's end: for a reader whose format can use
// no more, so that a file of gigabytes costs what a small one does.
void dos_read_limit(std::FILE* f, uint64_t bytes);
// mkdir and chdir: 0, or -1 with errno (EACCES for a name that exists,
// ENOENT for a missing parent or a name DOS cannot hold).
int dos_mkdir(const char* path);
int dos_chdir(const char* path);
// remove, and rename within one drive: 0, or -1 with errno (ENOENT, EACCES,
// EXDEV). Where DOS refuses a new name that exists, rename here puts the file
// in that name's place in one step, so that a file replaced is never missing,
// and gives it the permission bits of the file it replaces.
int dos_remove(const char* path);
int dos_rename(const char* from, const char* to);
// access: 0 when the path names a file or directory that exists (mode 0) and
// may be written (mode 2: a regular file, not read-only); -1 with ENOENT or
// EACCES.
int dos_access(const char* path, int mode);

// One low-level write or read on the stream's file, as on its descriptor:
// the count moved, or -1 on an error.
int dos_write(std::FILE* f, const void* data, unsigned count);
int dos_read(std::FILE* f, void* data, unsigned count);

// The handles the program's parent gave it (0 standard input, 1 standard
// output, 2 standard error, and any other the parent left open), as INT 21h
// AH=3Fh and AH=40h use them. A write is kept by the machine and reaches the
// host's descriptor of that number once the host has given the screen back,
// so that it never lands on the screen; a read of standard input waits for
// the host's, after the screen shows what was drawn. The count moved, or -1
// with errno (EBADF for a handle the program was not given).
bool dos_handle_open(int handle);
int dos_handle_write(int handle, const void* data, unsigned count);
int dos_handle_read(int handle, void* data, unsigned count);

// Tells the user, on the host's standard error once the screen is given
// back, that the file at `path` could not be written: its DOS name, where it
// lives on the host and the host's reason for the last failed file call.
// With `temporary`, the temporary file it was to be written under is the one
// that could not be made, and is named the same way.
void report_write_failure(const char* path, const char* temporary = nullptr);
// The same for a directory that could not be made.
void report_mkdir_failure(const char* path);

// Code page 437, the PC's character set: a character as UTF-8 (all 256, the
// control codes' glyphs too), its Unicode code point, and back (-1: none).
const char* cp437_utf8(uint8_t c);
char32_t cp437_to_unicode(uint8_t c);
int unicode_to_cp437(char32_t u);
// One UTF-8 sequence of two to four bytes starting at text[i], advancing i;
// null, i unchanged, where it is ill-formed (overlong, a surrogate, cut).
std::optional<char32_t> decode_utf8(std::string_view text, std::size_t& i);

// The C library's exit: flushes and ends the program with INT 21h AH=4Ch.
// On the emulated PC it ends the process through the machine's on_exit when
// the host set one, leaving the program's stack as C's exit does; otherwise
// it throws ProgramExit to whoever ran the program.
[[noreturn]] void dos_exit(int code);

struct ProgramExit {
  int code;
};

}  // namespace corvana::pc
