// The C library's file and directory calls on DOS paths. A stream is a real
// FILE* over a cookie that keeps the host file and the text-mode rules.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dos_path.h"
#include "pc/pc.h"

namespace corvana::pc {

namespace {

constexpr char ctrl_z = 0x1A;

struct DosStream {
  std::FILE* file = nullptr;
  bool text = false;
  bool writing = false;
  int fd = -1;  // the host file
  // Reading takes the host file as the program asks for it, a buffer at a
  // time: a file of gigabytes costs no more than the part that is read.
  char buffer[4096];
  std::size_t have = 0, at = 0;  // bytes in `buffer`, the next one
  uint64_t left = UINT64_MAX;    // bytes of the file it may still read (dos_read_limit)
  bool ended = false;            // the file's end, a read error or Ctrl-Z in text mode
  bool write_failed = false;     // some host write went wrong; fclose says so
  // A file this stream made, while it is written: the directory it was made
  // in, held, and its name there.
  HostDir made_in;
  std::string made;
  int slot = -1;  // its place among the unfinished files
};

// The streams writing files they made, for a signal handler to remove those
// files by the directory and name each keeps: a slot is set before the stream
// is handed out and cleared before the stream is freed. Past DOS's 20 handles
// a file goes unlisted and only an ordinary ending removes it.
constexpr int unfinished_slots = 20;
std::atomic<const DosStream*> unfinished[unfinished_slots];

// Removes the file a stream made; async-signal-safe.
void remove_made(const DosStream& s) { ::unlinkat(s.made_in.fd(), s.made.c_str(), 0); }

void list_unfinished(DosStream& s) {
  for (int i = 0; i < unfinished_slots; ++i) {
    const DosStream* none = nullptr;
    if (unfinished[i].compare_exchange_strong(none, &s)) {
      s.slot = i;
      return;
    }
  }
}

void unlist_unfinished(DosStream& s) {
  if (s.slot >= 0) unfinished[s.slot].store(nullptr);
  s.slot = -1;
}

// Reasons of the emulated DOS's own, kept where the host's errno goes: an
// entry that is no regular file (a pipe, socket or device, never opened to
// wait on) and a name that DOS keeps for a device.
constexpr int not_regular = -1;
constexpr int device_name = -2;
constexpr int other_names = -3;  // a file with hard links, which may lie outside the drive

const char* reason(int error) {
  if (error == not_regular) return "Not a regular file";
  if (error == device_name) return "The name of a device";
  if (error == other_names) return "The file has other names (hard links)";
  return std::strerror(error);
}

// What went wrong on the host, kept for the report of a file the program
// could not write.
void note_host_error(int error) {
  if (has_machine()) machine().last_host_errno = error;
}

// The streams open now, for the low-level calls: a cookie stream has no
// descriptor to find its file by.
std::map<std::FILE*, DosStream*>& open_streams() {
  static std::map<std::FILE*, DosStream*> streams;
  return streams;
}

DosStream* stream_of(std::FILE* f) {
  auto it = open_streams().find(f);
  return it == open_streams().end() ? nullptr : it->second;
}

// The next byte of the host file, or -1 at its end.
int next_byte(DosStream& s) {
  if (s.at == s.have) {
    s.at = s.have = 0;
    while (!s.ended && s.have == 0) {
      const ssize_t got = ::read(s.fd, s.buffer, std::min<uint64_t>(sizeof s.buffer, s.left));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        s.ended = true;
        break;
      }
      s.have = static_cast<std::size_t>(got);
      s.left -= s.have;
    }
    if (s.have == 0) return -1;
  }
  return static_cast<unsigned char>(s.buffer[s.at++]);
}

// Text mode reads CR LF as one line end and stops at Ctrl-Z; a lone CR stays.
std::size_t move_in(DosStream& s, char* buf, std::size_t n) {
  std::size_t out = 0;
  while (out < n) {
    int c = next_byte(s);
    if (c < 0) break;
    if (s.text && c == ctrl_z) {
      s.ended = true;
      s.at = s.have;
      break;
    }
    if (s.text && c == '\r') {
      const int after = next_byte(s);
      if (after == '\n')
        c = after;
      else if (after >= 0)
        --s.at;  // not part of a line end: read again next
    }
    buf[out++] = static_cast<char>(c);
  }
  return out;
}

// Text mode writes each line end as CR LF.
std::string as_written(std::string_view bytes, bool text) {
  if (!text) return std::string(bytes);
  std::string translated;
  translated.reserve(bytes.size() + bytes.size() / 8);
  for (char c : bytes) {
    if (c == '\n') translated += '\r';
    translated += c;
  }
  return translated;
}

// Writes `bytes` to `fd` at `offset`, or at its end for -1: the count
// written, which falls short only where the host refused the rest (its
// reason kept).
std::size_t write_at(int fd, std::string_view bytes, off_t offset = -1) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = offset < 0 ? ::write(fd, bytes.data() + done, bytes.size() - done)
                                 : ::pwrite(fd, bytes.data() + done, bytes.size() - done,
                                            offset + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      note_host_error(n < 0 ? errno : ENOSPC);
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  return done;
}

bool move_out(DosStream& s, const char* buf, std::size_t n) {
  const std::string bytes = as_written(std::string_view(buf, n), s.text);
  if (write_at(s.fd, bytes) == bytes.size()) return true;
  s.write_failed = true;
  return false;
}

ssize_t cookie_read(void* cookie, char* buf, std::size_t n) {
  return static_cast<ssize_t>(move_in(*static_cast<DosStream*>(cookie), buf, n));
}

ssize_t cookie_write(void* cookie, const char* buf, std::size_t n) {
  return move_out(*static_cast<DosStream*>(cookie), buf, n) ? static_cast<ssize_t>(n) : 0;
}

int cookie_close(void* cookie) {
  std::unique_ptr<DosStream> s(static_cast<DosStream*>(cookie));
  open_streams().erase(s->file);
  unlist_unfinished(*s);
  bool failed = s->write_failed;
  if (s->fd >= 0 && ::close(s->fd) != 0) {
    note_host_error(errno);
    failed = true;
  }
  return failed ? EOF : 0;
}

// Whether an entry may be opened as a file: 0, or why not (a directory, no
// regular file, or read-only when it is to be written). A file none may write
// is read-only as DOS's attribute makes a file, for the host's superuser too.
int refusal(const struct stat& st, bool writing) {
  if (S_ISDIR(st.st_mode)) return EISDIR;
  if (!S_ISREG(st.st_mode)) return not_regular;
  return writing && (st.st_mode & 0222) == 0 ? EACCES : 0;
}

// errno as DOS gives it; the host's own reason is kept for the report.
std::FILE* fail(int error, int host_error) {
  note_host_error(host_error);
  errno = error;
  return nullptr;
}

// A path resolved for a file call; a missing drive or directory on the way is
// the host's "no such file" too.
std::optional<ResolvedPath> resolve(const char* path) {
  std::optional<ResolvedPath> resolved = resolve_dos_path(path);
  if (!resolved) note_host_error(ENOENT);
  return resolved;
}

// A file put in the place of another takes the permission bits the host
// knew the other by.
void keep_permissions(const HostPath& from, const HostPath& to) {
  struct stat old {};
  if (!to.exists || ::fstatat(to.dir.fd(), to.name.c_str(), &old, AT_SYMLINK_NOFOLLOW) != 0 ||
      !S_ISREG(old.st_mode))
    return;
  const int fd =
      ::openat(from.dir.fd(), from.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) (void)!::fchmod(fd, old.st_mode & 0777);
  ::close(fd);
}

// "C:\KESTO.BAT (/home/ann/drive_c/KESTO.BAT)": a path as the user knows it
// and where it lives on the host.
std::string described(const char* path) {
  if (std::optional<ResolvedPath> r = resolve_dos_path(path))
    return std::string(1, r->dos.drive) + ":" + r->dos.text() + " (" + r->host.path.string() + ")";
  return path ? path : "";
}

// A line for the host's standard error, with the host's reason for the last
// failed file call.
void report(std::string line) {
  Machine& m = machine();
  if (m.last_host_errno != 0) (line += ": ") += reason(m.last_host_errno);
  m.error_lines.push_back(std::move(line));
}

}  // namespace

std::FILE* dos_fopen(const char* path, const char* mode) {
  std::string_view m = mode ? mode : "";
  // "x" after a writing mode makes the file new, where nothing has the name.
  const bool exclusive = m.size() > 1 && m[0] == 'w' && m.back() == 'x';
  if (exclusive) m.remove_suffix(1);
  if (m.empty() || std::string_view("rwa").find(m[0]) == std::string_view::npos ||
      (m.size() > 1 && m.substr(1) != "t" && m.substr(1) != "b"))
    return fail(EINVAL, EINVAL);
  std::optional<ResolvedPath> resolved = resolve(path);
  if (!resolved) return nullptr;
  HostPath& host = resolved->host;
  // A new file is never made through a link, dangling or not.
  if (exclusive && (host.exists || host.link)) return fail(EEXIST, EEXIST);
  if (host.is_directory || resolved->dos.names.empty()) return fail(EACCES, EISDIR);
  // The emulated DOS has no devices: a device's name names no file.
  if (names_a_device(resolved->dos)) return fail(EACCES, device_name);

  auto s = std::make_unique<DosStream>();
  s->text = m.substr(1) != "b";
  s->writing = m[0] != 'r';
  // No following of a symlink here: one that leads out of the drive was
  // passed over by the lookup and must not be opened through now. No waiting
  // either: a pipe or device is refused below, never waited on.
  constexpr int no_wait = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  const int dir = host.dir.fd();
  const char* name = host.name.c_str();
  const int write_flags = O_WRONLY | no_wait | (m[0] == 'a' ? O_APPEND : 0);
  // The file made new under its name: one no one else had, so only such a
  // file is removed as unfinished.
  const auto make_new = [&](mode_t permissions) {
    s->fd = ::openat(dir, name, write_flags | O_CREAT | O_EXCL, permissions);
    if (s->fd < 0) return false;
    s->made = host.name;
    s->made_in = std::move(host.dir);
    return true;
  };
  if (!s->writing) {
    if (!host.exists) return fail(ENOENT, ENOENT);
    s->fd = ::openat(dir, name, O_RDONLY | no_wait);
  } else if (!(!host.exists && make_new(0666)) && !exclusive && (host.exists || errno == EEXIST)) {
    s->fd = ::openat(dir, name, write_flags);
  }
  if (s->fd < 0) {
    const int error = errno;
    const int dos_error = exclusive && error == EEXIST     ? EEXIST
                          : !s->writing && error == ENOENT ? ENOENT
                                                           : EACCES;
    // A pipe with no reader, or a socket, is no file either.
    return fail(dos_error, error == ENXIO ? not_regular : error);
  }
  // What was opened is checked on its descriptor: the name may have changed
  // since it was looked up.
  struct stat st {};
  int refused = ::fstat(s->fd, &st) != 0 ? errno : refusal(st, s->writing && s->made.empty());
  // A write through a file of other names (hard links) would reach them too,
  // and they may lie outside the drive. Truncating, this name is taken from
  // them and made anew with the old one's mode, so they keep their bytes; an
  // append, which would need the old bytes, is refused.
  if (refused == 0 && s->writing && s->made.empty() && st.st_nlink > 1) {
    ::close(s->fd);
    s->fd = -1;
    if (m[0] == 'a') {
      refused = other_names;
    } else if (::unlinkat(dir, name, 0) != 0 || !make_new(0600)) {
      refused = errno;
    } else {
      (void)!::fchmod(s->fd, st.st_mode & 0777);
    }
  }
  if (refused == 0 && m[0] == 'w' && s->made.empty() && ::ftruncate(s->fd, 0) != 0) refused = errno;
  std::FILE* f =
      refused
          ? nullptr
          : fopencookie(s.get(), s->writing ? "w" : "r",
                        cookie_io_functions_t{cookie_read, cookie_write, nullptr, cookie_close});
  if (!f) {
    ::close(s->fd);
    if (!s->made.empty()) remove_made(*s);
    return refused ? fail(EACCES, refused) : fail(ENOMEM, ENOMEM);
  }
  // Unbuffered reading keeps the stream where dos_read takes over.
  if (!s->writing) std::setvbuf(f, nullptr, _IONBF, 0);
  s->file = f;
  if (!s->made.empty()) list_unfinished(*s);
  open_streams()[f] = s.release();
  return f;
}

std::FILE* dos_fopen_given(const char* host_path) {
  if (!host_path) return fail(EINVAL, EINVAL);
  auto s = std::make_unique<DosStream>();
  // No waiting: a pipe or device is refused below, never waited on.
  s->fd = ::open(host_path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (s->fd < 0) {
    const int error = errno;
    return fail(error, error);
  }
  struct stat st {};
  const int refused = ::fstat(s->fd, &st) != 0 ? errno : refusal(st, false);
  std::FILE* f =
      refused
          ? nullptr
          : fopencookie(s.get(), "r",
                        cookie_io_functions_t{cookie_read, cookie_write, nullptr, cookie_close});
  if (!f) {
    ::close(s->fd);
    // A directory is said as the host says it; any other kind is no file.
    return refused ? fail(refused == EISDIR ? EISDIR : EACCES, refused) : fail(ENOMEM, ENOMEM);
  }
  std::setvbuf(f, nullptr, _IONBF, 0);
  s->file = f;
  open_streams()[f] = s.release();
  return f;
}

int dos_rewrite(const char* path, const char* mode, const void* data, std::size_t count) {
  std::optional<ResolvedPath> resolved = resolve(path);
  if (!resolved) return -1;
  const HostPath& host = resolved->host;
  const auto refuse = [](int error, int host_error) {
    fail(error, host_error);
    return -1;
  };
  if (!host.exists) return refuse(ENOENT, ENOENT);
  if (host.is_directory || resolved->dos.names.empty()) return refuse(EACCES, EISDIR);
  if (names_a_device(resolved->dos)) return refuse(EACCES, device_name);
  const int fd = ::openat(host.dir.fd(), host.name.c_str(),
                          O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return refuse(EACCES, errno == ENXIO ? not_regular : errno);
  // Checked on what was opened. A write through a file of other names would
  // reach those names too, which may lie outside the drive.
  struct stat st {};
  int refused = ::fstat(fd, &st) != 0 ? errno : refusal(st, true);
  if (refused == 0 && st.st_nlink > 1) refused = other_names;
  if (refused != 0) {
    ::close(fd);
    return refuse(EACCES, refused);
  }
  // Never cut first: the new bytes go over the old, and the file is cut to
  // them only once they are all written. A write that fails puts back the
  // old bytes it went over, so the file ends as it was.
  const std::string bytes = as_written(std::string_view(static_cast<const char*>(data), count),
                                       std::string_view(mode).find('b') == std::string_view::npos);
  std::string old(
      static_cast<std::size_t>(std::min<off_t>(st.st_size, static_cast<off_t>(bytes.size()))),
      '\0');
  const ssize_t got = ::pread(fd, old.data(), old.size(), 0);
  old.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  const std::size_t written = write_at(fd, bytes, 0);
  bool ok = written == bytes.size() && ::ftruncate(fd, static_cast<off_t>(bytes.size())) == 0;
  if (!ok) {
    const int error = machine().last_host_errno;
    write_at(fd, std::string_view(old).substr(0, written), 0);
    (void)!::ftruncate(fd, st.st_size);
    note_host_error(error);
  }
  if (::close(fd) != 0 && ok) {
    note_host_error(errno);
    ok = false;
  }
  errno = EACCES;
  return ok ? 0 : -1;
}

void dos_read_limit(std::FILE* f, uint64_t bytes) {
  DosStream* s = stream_of(f);
  if (!s || s->writing) return;
  // What is read ahead already counts.
  const std::size_t ahead = s->have - s->at;
  if (ahead > bytes) s->have = s->at + static_cast<std::size_t>(bytes);
  s->left = ahead > bytes ? 0 : bytes - ahead;
}

void close_dos_streams() {
  // Each fclose takes its stream out of the list.
  while (!open_streams().empty()) std::fclose(open_streams().begin()->first);
}

void discard_dos_streams() {
  while (!open_streams().empty()) {
    DosStream& s = *open_streams().begin()->second;
    // The directory of a file the stream made is kept past its closing.
    const HostDir dir = std::move(s.made_in);
    const std::string made = s.made;
    std::fclose(s.file);
    if (!made.empty()) ::unlinkat(dir.fd(), made.c_str(), 0);
  }
}

void remove_unfinished_files() {
  for (std::atomic<const DosStream*>& slot : unfinished) {
    if (const DosStream* s = slot.exchange(nullptr)) remove_made(*s);
  }
}

int dos_remove(const char* path) {
  std::optional<ResolvedPath> resolved = resolve(path);
  if (!resolved) return -1;
  if (!resolved->host.exists) {
    errno = ENOENT;
    return -1;
  }
  const HostPath& host = resolved->host;
  if (host.is_directory || ::unlinkat(host.dir.fd(), host.name.c_str(), 0) != 0) {
    errno = EACCES;
    return -1;
  }
  return 0;
}

int dos_rename(const char* from, const char* to) {
  std::optional<ResolvedPath> source = resolve(from);
  if (!source) return -1;
  std::optional<ResolvedPath> target = resolve(to);
  if (!target) return -1;
  if (!source->host.exists || source->host.is_directory || source->dos.names.empty()) {
    note_host_error(ENOENT);
    errno = ENOENT;
    return -1;
  }
  if (source->dos.drive != target->dos.drive) {
    errno = EXDEV;
    return -1;
  }
  if (target->dos.names.empty() || target->host.is_directory || names_a_device(target->dos)) {
    note_host_error(EISDIR);
    errno = EACCES;
    return -1;
  }
  keep_permissions(source->host, target->host);
  if (::renameat(source->host.dir.fd(), source->host.name.c_str(), target->host.dir.fd(),
                 target->host.name.c_str()) != 0) {
    note_host_error(errno);
    errno = EACCES;
    return -1;
  }
  return 0;
}

int dos_access(const char* path, int mode) {
  std::optional<ResolvedPath> resolved = resolve(path);
  if (!resolved) return -1;
  const HostPath& host = resolved->host;
  if (!host.exists) {
    note_host_error(ENOENT);
    errno = ENOENT;
    return -1;
  }
  if (mode & 2) {
    struct stat st {};
    const int dir = host.dir.fd();
    const char* name = host.name.c_str();
    int refused = host.is_directory || resolved->dos.names.empty()      ? EISDIR
                  : ::fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) != 0 ? errno
                                                                        : refusal(st, true);
    // Only a question: nothing is done to the entry.
    if (refused == 0 && ::faccessat(dir, name, W_OK, 0) != 0) refused = errno;
    if (refused != 0) {
      note_host_error(refused);
      errno = EACCES;
      return -1;
    }
  }
  return 0;
}

void report_write_failure(const char* path, const char* temporary) {
  if (!has_machine()) return;
  std::string line = "cannot write " + described(path);
  if (temporary) line += ": its temporary file " + described(temporary) + " cannot be made";
  report(std::move(line));
}

void report_mkdir_failure(const char* path) {
  if (has_machine()) report("cannot make the directory " + described(path));
}

int dos_mkdir(const char* path) {
  std::optional<ResolvedPath> resolved = resolve(path);
  if (!resolved) return -1;
  // DOS answers access denied for a device's name, whatever the host holds
  // under it, and for a name that exists.
  if (names_a_device(resolved->dos) || resolved->host.exists || resolved->dos.names.empty()) {
    note_host_error(names_a_device(resolved->dos) ? device_name : EEXIST);
    errno = EACCES;
    return -1;
  }
  if (::mkdirat(resolved->host.dir.fd(), resolved->host.name.c_str(), 0777) != 0) {
    note_host_error(errno);
    errno =
        errno == EEXIST || errno == EACCES || errno == EPERM || errno == EROFS ? EACCES : ENOENT;
    return -1;
  }
  return 0;
}

int dos_chdir(const char* path) {
  std::optional<ResolvedPath> resolved = resolve_dos_path(path);
  if (!resolved) return -1;
  // A host folder under a device's name is none of DOS's.
  if (!resolved->host.is_directory || names_a_device(resolved->dos)) {
    errno = ENOENT;
    return -1;
  }
  machine().current_dirs[static_cast<std::size_t>(resolved->dos.drive - 'A')] =
      resolved->dos.text();
  return 0;
}

int dos_write(std::FILE* f, const void* data, unsigned count) {
  DosStream* s = stream_of(f);
  if (!s || !s->writing || (!data && count) || count > INT_MAX) {
    errno = EBADF;
    return -1;
  }
  if (std::fflush(f) != 0) return -1;
  if (!move_out(*s, static_cast<const char*>(data), count)) return -1;
  return static_cast<int>(count);
}

int dos_read(std::FILE* f, void* data, unsigned count) {
  DosStream* s = stream_of(f);
  if (!s || s->writing || (!data && count) || count > INT_MAX) {
    errno = EBADF;
    return -1;
  }
  return static_cast<int>(move_in(*s, static_cast<char*>(data), count));
}

}  // namespace corvana::pc
