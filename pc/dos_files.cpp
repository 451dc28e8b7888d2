// The C library's file and directory calls on DOS paths. A stream is a real
// FILE* over a cookie that keeps the host file and the text-mode rules.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pc/dos_path.h"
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
};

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
  bool failed = s->write_failed;
  if (s->fd >= 0 && ::close(s->fd) != 0) failed = true;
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

std::FILE* fail(int error) {
  errno = error;
  return nullptr;
}

}  // namespace

std::FILE* dos_fopen(const char* path, const char* mode) {
  std::string_view m = mode ? mode : "";
  if (m.empty() || std::string_view("rwa").find(m[0]) == std::string_view::npos ||
      (m.size() > 1 && m.substr(1) != "t" && m.substr(1) != "b"))
    return fail(EINVAL);
  std::optional<ResolvedPath> resolved = resolve_dos_path(path);
  if (!resolved) return nullptr;
  const HostPath& host = resolved->host;
  if (host.is_directory || resolved->dos.names.empty()) return fail(EACCES);

  auto s = std::make_unique<DosStream>();
  s->text = m.substr(1) != "b";
  s->writing = m[0] != 'r';
  if (!s->writing) {
    if (!host.exists) return fail(ENOENT);
    if (!read_whole(host.path, s->data)) return fail(EACCES);
  } else {
    // No following of a symlink here: one that leads out of the drive was
    // passed over by the lookup and must not be written through now.
    int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | (m[0] == 'w' ? O_TRUNC : O_APPEND);
    s->fd = ::open(host.path.c_str(), flags, 0666);
    if (s->fd < 0) return fail(EACCES);
  }
  std::FILE* f =
      fopencookie(s.get(), s->writing ? "w" : "r",
                  cookie_io_functions_t{cookie_read, cookie_write, nullptr, cookie_close});
  if (!f) {
    if (s->fd >= 0) ::close(s->fd);
    return fail(ENOMEM);
  }
  // Unbuffered reading keeps the stream where dos_read takes over.
  if (!s->writing) std::setvbuf(f, nullptr, _IONBF, 0);
  s->file = f;
  open_streams()[f] = s.release();
  return f;
}

void close_dos_streams() {
  // Each fclose takes its stream out of the list.
  while (!open_streams().empty()) std::fclose(open_streams().begin()->first);
}

int dos_mkdir(const char* path) {
  std::optional<ResolvedPath> resolved = resolve_dos_path(path);
  if (!resolved) return -1;
  if (resolved->host.exists || resolved->dos.names.empty()) {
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
