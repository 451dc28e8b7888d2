// Files written whole or not at all: the text goes to a temporary name beside
// the file and takes the file's name only once every byte is written and the
// file is closed without error. The old file stays as it was until then.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "pc/pc.h"
#include "screen/screen_state.h"

namespace corvana {

namespace {

// The same name with the extension $$$: "C:\KESTO.BAT" gives "C:\KESTO.$$$".
void temporary_name(const char* path, char* temp) {
  std::snprintf(temp, whole_file_name_bytes, "%s", path);
  char* name = temp;
  for (char* p = temp; *p; ++p) {
    if (*p == '\\' || *p == '/' || *p == ':') name = p + 1;
  }
  if (char* dot = std::strchr(name, '.')) *dot = '\0';
  const std::size_t used = std::strlen(temp);
  std::snprintf(temp + used, whole_file_name_bytes - used, ".$$$");
}

// Whether two files hold the same bytes; false when either cannot be read.
bool same_bytes(const char* a, const char* b) {
  std::FILE* fa = pc::dos_fopen(a, "rb");
  std::FILE* fb = fa ? pc::dos_fopen(b, "rb") : nullptr;
  bool same = fa && fb;
  char ba[512], bb[512];
  for (int na = 1; same && na > 0;) {
    na = pc::dos_read(fa, ba, sizeof ba);
    same = na == pc::dos_read(fb, bb, sizeof bb) &&
           std::memcmp(ba, bb, na > 0 ? static_cast<std::size_t>(na) : 0) == 0;
  }
  if (fb) std::fclose(fb);
  if (fa) std::fclose(fa);
  return same;
}

// Whether the file at `path` holds exactly these bytes, read in `mode`.
bool holds(const char* path, const char* mode, const char* bytes, std::size_t n) {
  std::FILE* f = pc::dos_fopen(path, mode);
  if (!f) return false;
  char buf[512];
  std::size_t at = 0;
  bool same = true;
  for (int got = 1; same && got > 0;) {
    got = pc::dos_read(f, buf, sizeof buf);
    const auto k = static_cast<std::size_t>(got > 0 ? got : 0);
    same = got >= 0 && at + k <= n && std::memcmp(buf, bytes + at, k) == 0;
    at += k;
  }
  std::fclose(f);
  return same && at == n;
}

// The written, closed temporary file takes the place of `path`; otherwise it
// goes and `path` stays as it was.
int16_t put_in_place(const char* temp, const char* path, bool written) {
  if (written && pc::dos_rename(temp, path) == 0) return 1;
  pc::dos_remove(temp);
  return 0;
}

}  // namespace

int16_t can_write_whole_file(const char* path) {
  if (pc::dos_access(path, 2) == 0) return 1;
  if (errno != ENOENT) return 0;
  // A new file: whether one can be made where it would go.
  char temp[whole_file_name_bytes];
  temporary_name(path, temp);
  std::FILE* f = pc::dos_fopen(temp, "wb");
  if (!f) return 0;
  std::fclose(f);
  pc::dos_remove(temp);
  return 1;
}

int16_t write_whole_file(const char* path, const char* mode, const char* bytes, std::size_t n) {
  // Read back as written: text mode compares the text, not its line ends.
  const char* read_mode = mode[0] && mode[1] == 'b' ? "rb" : "r";
  if (holds(path, read_mode, bytes, n)) return 1;
  // Known to differ: written and put in place without a second look.
  char temp[whole_file_name_bytes];
  temporary_name(path, temp);
  std::FILE* f = pc::dos_fopen(temp, mode);
  if (!f) return 0;
  const bool written = std::fwrite(bytes, 1, n, f) == n;
  return put_in_place(temp, path, std::fclose(f) == 0 && written);
}

std::FILE* begin_whole_file(const char* path, const char* mode, char* temp) {
  temporary_name(path, temp);
  // A name that exists and cannot be replaced (a directory, a read-only
  // file) would fail only at the end: refuse it before anything is asked.
  if (pc::dos_access(path, 2) != 0 && errno != ENOENT) return nullptr;
  return pc::dos_fopen(temp, mode);
}

int16_t finish_whole_file(std::FILE* f, const char* temp, const char* path, bool written) {
  written = std::fclose(f) == 0 && written;
  // A file that already holds these bytes stays as it is: replacing it would
  // cost the disk a write of the same data (a settings file is rewritten at
  // every start).
  if (written && same_bytes(path, temp)) {
    pc::dos_remove(temp);
    return 1;
  }
  return put_in_place(temp, path, written);
}

}  // namespace corvana
