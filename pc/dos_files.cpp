// The C library's file and directory calls on DOS paths. A stream is a real
// FILE* over a cookie that keeps the host file and the text-mode rules.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
  int fd = -1;                // the host file, while writing
  std::vector<char> data;     // the whole host file, read at open
  std::size_t pos = 0;        // next byte of `data`
  bool write_failed = false;  // some host write went wrong; fclose says so
  std::string created;        // host path of a file this stream made, while it is written
  int slot = -1;              // its place among the unfinished files
};

// The host paths of files being written that their stream created, for a
// signal handler to remove: a slot is set before the stream is handed out and
// cleared before the path is freed. Past DOS's 20 handles a file goes
// unlisted and only an ordinary ending removes it.
constexpr int unfinished_slots = 20;
std::atomic<const char*> unfinished[unfinished_slots];

void list_unfinished(DosStream& s) {
  for (int i = 0; i < unfinished_slots; ++i) {
    const char* none = nullptr;
    if (unfinished[i].compare_exchange_strong(none, s.created.c_str())) {
      s.slot = i;
      return;
    }
  }
}

void unlist_unfinished(DosStream& s) {
  if (s.slot >= 0) unfinished[s.slot].store(nullptr);
  s.slot = -1;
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

// Text mode reads CR LF as one line end and stops at Ctrl-Z; a lone CR stays.
std::size_t move_in(DosStream& s, char* buf, std::size_t n) {
  std::size_t out = 0;
  while (out < n && s.pos < s.data.size()) {
    char c = s.data[s.pos++];
    if (s.text && c == ctrl_z) {
      s.pos = s.data.size();
      break;
    }
    if (s.text && c == '\r' && s.pos < s.data.size() && s.data[s.pos] == '\n') c = s.data[s.pos++];
    buf[out++] = c;
  }
  return out;
}

// Text mode writes each line end as CR LF.
bool move_out(DosStream& s, const char* buf, std::size_t n) {
  std::string translated;
  std::string_view bytes(buf, n);
  if (s.text) {
    translated.reserve(n + n / 8);
    for (char c : bytes) {
      if (c == '\n') translated += '\r';
      translated += c;
    }
    bytes = translated;
  }
  while (!bytes.empty()) {
    ssize_t written = ::write(s.fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      note_host_error(written < 0 ? errno : ENOSPC);
      s.write_failed = true;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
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

bool read_whole(const std::filesystem::path& path, std::vector<char>& data) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  char chunk[4096];
  ssize_t got;
  while ((got = ::read(fd, chunk, sizeof chunk)) != 0) {
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) break;
    data.insert(data.end(), chunk, chunk + got);
  }
  ::close(fd);
  return got == 0;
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

}  // namespace

std::FILE* dos_fopen(const char* path, const char* mode) {
  std::string_view m = mode ? mode : "";
  if (m.empty() || std::string_view("rwa").find(m[0]) == std::string_view::npos ||
      (m.size() > 1 && m.substr(1) != "t" && m.substr(1) != "b"))
    return fail(EINVAL, EINVAL);
  std::optional<ResolvedPath> resolved = resolve(path);
  if (!resolved) return nullptr;
  const HostPath& host = resolved->host;
  if (host.is_directory || resolved->dos.names.empty()) return fail(EACCES, EISDIR);
  // The emulated DOS has no devices: a device's name names no file.
  if (is_device_name(resolved->dos.names.back())) return fail(EACCES, EACCES);

  auto s = std::make_unique<DosStream>();
  s->text = m.substr(1) != "b";
  s->writing = m[0] != 'r';
  if (!s->writing) {
    if (!host.exists) return fail(ENOENT, ENOENT);
    if (!read_whole(host.path, s->data)) return fail(EACCES, errno);
  } else {
    // No following of a symlink here: one that leads out of the drive was
    // passed over by the lookup and must not be written through now.
    int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | (m[0] == 'w' ? O_TRUNC : O_APPEND);
    s->fd = ::open(host.path.c_str(), flags, 0666);
    if (s->fd < 0) return fail(EACCES, errno);
    if (!host.exists) s->created = host.path.string();
  }
  std::FILE* f =
      fopencookie(s.get(), s->writing ? "w" : "r",
                  cookie_io_functions_t{cookie_read, cookie_write, nullptr, cookie_close});
  if (!f) {
    if (s->fd >= 0) ::close(s->fd);
    return fail(ENOMEM, ENOMEM);
  }
  // Unbuffered reading keeps the stream where dos_read takes over.
  if (!s->writing) std::setvbuf(f, nullptr, _IONBF, 0);
  s->file = f;
  if (!s->created.empty()) list_unfinished(*s);
  open_streams()[f] = s.release();
  return f;
}

void close_dos_streams() {
  // Each fclose takes its stream out of the list.
  while (!open_streams().empty()) std::fclose(open_streams().begin()->first);
}

void discard_dos_streams() {
  while (!open_streams().empty()) {
    DosStream& s = *open_streams().begin()->second;
    const std::string created = s.created;
    std::fclose(s.file);
    if (!created.empty()) ::unlink(created.c_str());
  }
}

void remove_unfinished_files() {
  for (std::atomic<const char*>& slot : unfinished) {
    if (const char* path = slot.exchange(nullptr)) ::unlink(path);
  }
}

int dos_remove(const char* path) {
  std::optional<ResolvedPath> resolved = resolve(path);
  if (!resolved) return -1;
  if (!resolved->host.exists) {
    errno = ENOENT;
    return -1;
  }
  if (resolved->host.is_directory || ::unlink(resolved->host.path.c_str()) != 0) {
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
  if (target->dos.names.empty() || target->host.is_directory ||
      is_device_name(target->dos.names.back())) {
    note_host_error(EISDIR);
    errno = EACCES;
    return -1;
  }
  if (::rename(source->host.path.c_str(), target->host.path.c_str()) != 0) {
    note_host_error(errno);
    errno = EACCES;
    return -1;
  }
  return 0;
}

int dos_access(const char* path, int mode) {
  std::optional<ResolvedPath> resolved = resolve(path);
  if (!resolved) return -1;
  if (!resolved->host.exists) {
    note_host_error(ENOENT);
    errno = ENOENT;
    return -1;
  }
  if ((mode & 2) && (resolved->host.is_directory || resolved->dos.names.empty() ||
                     ::access(resolved->host.path.c_str(), W_OK) != 0)) {
    note_host_error(resolved->host.is_directory ? EISDIR : errno);
    errno = EACCES;
    return -1;
  }
  return 0;
}

void report_write_failure(const char* path) {
  if (!has_machine()) return;
  Machine& m = machine();
  std::string line = std::string("cannot write ") + (path ? path : "");
  if (std::optional<ResolvedPath> r = resolve_dos_path(path))
    line = "cannot write " + std::string(1, r->dos.drive) + ":" + r->dos.text() + " (" +
           r->host.path.string() + ")";
  if (m.last_host_errno != 0) line += std::string(": ") + std::strerror(m.last_host_errno);
  m.error_lines.push_back(std::move(line));
}

int dos_mkdir(const char* path) {
  std::optional<ResolvedPath> resolved = resolve_dos_path(path);
  if (!resolved) return -1;
  // DOS answers access denied for a name that exists, and for a device's.
  if (resolved->host.exists || resolved->dos.names.empty() ||
      is_device_name(resolved->dos.names.back())) {
    errno = EACCES;
    return -1;
  }
  if (::mkdir(resolved->host.path.c_str(), 0777) != 0) {
    errno =
        errno == EEXIST || errno == EACCES || errno == EPERM || errno == EROFS ? EACCES : ENOENT;
    return -1;
  }
  return 0;
}

int dos_chdir(const char* path) {
  std::optional<ResolvedPath> resolved = resolve_dos_path(path);
  if (!resolved) return -1;
  if (!resolved->host.is_directory) {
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
