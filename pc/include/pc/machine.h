// The emulated machine behind pc.h: its description, its state, and the
// front end (terminal or headless) that it shows its screen on and takes its
// keys and its time from.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pc/pc.h"

namespace corvana::pc {

// What the display adapter's BIOS answers.
struct Adapter {
  bool vga = false;      // INT 10h AX=1A00h answers with AL=1Ah
  uint8_t vga_code = 0;  // ... and BL
  bool ega = false;      // INT 10h AH=12h BL=10h answers
  uint8_t ega_bh = 0, ega_bl = 0, ega_cl = 0;
  uint8_t mode = 3;  // video mode at start
  enum class MonoPort : uint8_t { none, mda, hercules } mono_port = MonoPort::none;
  bool operator==(const Adapter&) const = default;
};

// One name adapter_by_name takes: a fixed name, or a pattern whose hex digits
// after the colon are what the BIOS answers.
struct AdapterName {
  std::string_view name;    // "vga"; a pattern as the help shows it: "combo:XX"
  std::string_view digits;  // a pattern's: what its digits are; empty for a fixed name
  Adapter adapter{};        // a fixed name's
  std::optional<Adapter> (*read)(std::string_view digits) = nullptr;  // a pattern's
};

// Every name the adapters go by, fixed names first, in the order the help
// lists them.
std::span<const AdapterName> adapter_names();

// Adapter by its option name, in any case (vga, ega64, combo:XX, ...).
std::optional<Adapter> adapter_by_name(std::string_view name);

// The adapter a machine has unless told otherwise.
inline constexpr std::string_view default_adapter = "vga";

struct Drive {
  char letter = 'C';                   // A to Z
  std::filesystem::path folder;        // the host folder that stands for the drive
  std::optional<uint64_t> free_bytes;  // what INT 21h 36h reports; host's when unset
  bool operator==(const Drive&) const = default;
};

// The time one BIOS video write takes in a terminal run unless told otherwise:
// a full-screen explode then takes about a sixth of a second, so the pop
// effects are seen step by step, while a key typed into a field still shows
// at once. Headless runs are never paced.
inline constexpr uint32_t terminal_video_pace_us = 580;

// One emulated machine, as the machine options describe it.
struct MachineDescription {
  std::vector<Drive> drives;  // only these drives exist
  char current_drive = 'C';
  std::string current_dir = "\\";  // of the current drive, from its root
  Adapter adapter = *adapter_by_name(default_adapter);
  uint8_t dos_major = 6, dos_minor = 22;
  uint16_t memory_kb = 640;
  std::optional<std::size_t> heap_limit;  // most bytes alloc'd at once
  uint32_t video_pace_us = 0;             // delay after each BIOS video write (terminal)
  // The DOS handles the program is given, each the host's descriptor of that
  // number (dos_handle_write): the standard three unless the host says which
  // it has open.
  std::vector<int> inherited_handles{0, 1, 2};
  // The host's descriptors of handles 0 and 1: standard input and output,
  // or where the host moved them to use the terminal in their place.
  int standard_input = 0, standard_output = 1;
  bool operator==(const MachineDescription&) const = default;
};

// A headless run wants a key and its script has none left.
struct KeysExhausted {};
// The terminal's input ended or the terminal was lost.
struct InputClosed {};

class Machine;

// Where the machine's keys, time and screen go.
class FrontEnd {
 public:
  virtual ~FrontEnd() = default;
  // The program waits for a key (INT 16h AH=00h with an empty buffer): give
  // the next BIOS key word, blocking until there is one. May throw
  // KeysExhausted.
  virtual uint16_t wait_key(Machine& m) = 0;
  // The program looks whether a key is waiting and the buffer is empty: push
  // any key already typed into m's keyboard buffer. Never blocks.
  virtual void poll_keys(Machine& m) = 0;
  // Emulated time since the machine started, in microseconds.
  virtual uint64_t now_us() = 0;
  // Let time pass: a wait, a tone, a delay loop.
  virtual void pass_time(uint64_t us) = 0;
  // The time one BIOS video write takes at the machine's video pace. A front
  // end that shows the screen in frames may gather it up to a frame.
  virtual void pass_video_time(uint64_t us) { pass_time(us); }
  // The speaker starts (hz > 0) or stops (hz == 0).
  virtual void speaker(double hz) { (void)hz; }
  // Video memory, the cursor or the page on view changed.
  virtual void video_changed(Machine& m) { (void)m; }
};

// A sounded tone, as a test or --dump reads it back.
struct Tone {
  int hz;
  int ms;
};

struct Cursor {
  uint8_t row = 0, col = 0;
};

class Machine {
 public:
  Machine(MachineDescription desc, FrontEnd& front);
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  const MachineDescription& description() const { return desc_; }
  FrontEnd& front() { return front_; }

  // Video state.
  std::array<uint8_t, video_memory_bytes> vram{};
  std::array<Cursor, page_count> cursor{};
  uint8_t cursor_start = 6, cursor_end = 7;  // shape; start bit 20h hides it
  uint8_t mode = 3;                          // 3 or 7
  bool mode_kept_memory = false;             // the last mode set had bit 7 of AL: memory kept
  uint8_t active_page = 0;                   // the page on view

  // Displayed-page cell (row 0..24, col 0..79); out of range gives 0.
  uint8_t char_at(int row, int col) const;
  uint8_t attr_at(int row, int col) const;
  std::string row_text(int row) const;  // 80 cells as UTF-8 (code page 437)

  // The BIOS keyboard buffer of scan/character words (at most 15 waiting).
  std::deque<uint16_t> keys;
  bool push_key(uint16_t word);  // false when the buffer is full

  // Tones sounded so far, in order.
  std::vector<Tone> tones;

  // DOS: current drive and each drive's current directory (from its root,
  // DOS spelling, "\\" for the root).
  char current_drive = 'C';
  std::array<std::string, 26> current_dirs;
  const Drive* drive(char letter) const;  // null when there is no such drive
  // A drive of this machine's (as drive() gives it) by its folder as the host
  // resolves it, looked up once when the machine starts (empty when it could
  // not be, or for another machine's drive): every DOS path starts from it.
  const std::filesystem::path& drive_root(const Drive& d) const;
  // That folder, opened then and held while the machine runs (-1 when it
  // could not be): the drive stays the folder it was, whatever is renamed or
  // linked in its place meanwhile.
  int drive_root_dir(const Drive& d) const;

  // Emulated clock: DOS time of day at machine start, plus now_us().
  uint64_t time_of_day_offset_us = 9ull * 3600 * 1000000;  // 09:00:00.00

  // Heap accounting for heap_alloc.
  std::size_t heap_in_use = 0;

  // Where dos_exit ends the process, given the program's exit code; it does
  // not return. Unset, dos_exit throws ProgramExit instead (a test, or a host
  // that goes on after the program).
  std::function<void(int code)> on_exit;

  // The host's errno of the last file call that failed, and the lines the
  // program left for the host's standard error (report_write_failure).
  int last_host_errno = 0;
  std::vector<std::string> error_lines;
  // What the program wrote to its inherited handles, in order, each run of
  // writes to one handle as one entry: the host writes it out once it has
  // the terminal back.
  std::vector<std::pair<int, std::string>> handle_output;

  // Implementation of the services in pc.h for this machine.
  void int10(Regs& r);
  void int12(Regs& r);
  void int16(Regs& r);
  void int21(Regs& r);
  uint8_t inp(uint16_t port);
  void outp(uint16_t port, uint8_t value);
  void delay_loop(uint32_t iterations);

 private:
  bool continues_last_write(uint8_t page, Cursor at, uint16_t count);

  MachineDescription desc_;
  // Each drive's canonical folder and its descriptor, in desc_'s order.
  struct Root {
    std::filesystem::path path;
    int dir = -1;
  };
  std::vector<Root> roots_;
  const Root* root_of(const Drive& d) const;
  // The last BIOS write of cells, for the pacing of runs written cell by cell.
  struct LastWrite {
    bool valid = false;
    uint8_t page = 0, row = 0, col = 0;
    uint8_t start_row = 0, start_col = 0;  // where the painting began
    uint16_t count = 0;
  } last_write_;
  FrontEnd& front_;
  // Timer channel 2 and speaker gate.
  uint16_t timer_divisor_ = 0;
  bool timer_low_next_ = true;
  uint8_t port61_ = 0;
  uint64_t tone_started_us_ = 0;
  double tone_hz_ = 0;
  bool herc_toggle_ = false;
  int pending_scan_ = -1;  // DOS 08h: scan code of an extended key, next call
};

// Whether `dir` (from the root, as "\\KESTO") names a directory on drive `d`,
// looked up as the emulated DOS looks it up.
bool dos_directory_exists(const Drive& d, const std::string& dir);

// Closes every stream dos_fopen opened that is still open (the C library's
// exit). discard_dos_streams does the same for a program stopped before its
// exit, and removes the files those streams created: a file cut off while
// being written never stays half-written under its name.
void close_dos_streams();
void discard_dos_streams();
// The same removal from a signal handler: async-signal-safe.
void remove_unfinished_files();

// The machine that pc.h's services act on. Exactly one is current at a time.
Machine& machine();
bool has_machine();

// Makes a machine current for its lifetime (tests: one per case).
class MachineScope {
 public:
  explicit MachineScope(Machine& m);
  ~MachineScope();
  MachineScope(const MachineScope&) = delete;
  MachineScope& operator=(const MachineScope&) = delete;

 private:
  Machine* previous_;
};

}  // namespace corvana::pc
