// Files written whole or not at all: the text goes to a temporary file made
// new beside the file and takes the file's name only once every byte is
// written and the file is closed without error. The old file stays as it was
// until then, and nothing that had the temporary's name is ever touched.
#include "screen/whole_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "pc/pc.h"

namespace corvana {

namespace {

// The names a temporary file may take: the file's own with the extension
// $$$, then $01 to $99, for when a leftover or another run holds the first.
constexpr int temporary_names = 100;

// Temporary name `i` of `path`: "C:\KESTO.BAT" gives "C:\KESTO.$$$", then
// "C:\KESTO.$01".
void temporary_name(const char* path, int i, char* temp) {
  std::snprintf(temp, whole_file_name_bytes, "%s", path);
  char* name = temp;
  for (char* p = temp; *p; ++p) {
    if (*p == '\\' || *p == '/' || *p == ':') name = p + 1;
  }
  if (char* dot = std::strchr(name, '.')) *dot = '\0';
  const std::size_t used = std::strlen(temp);
  if (i == 0)
    std::snprintf(temp + used, whole_file_name_bytes - used, ".$$$");
  else
    std::snprintf(temp + used, whole_file_name_bytes - used, ".$%02d", i);
}

// A new file beside `path` under the first temporary name nothing holds,
// opened in `mode`; null when none can be made, `temp` naming the last tried.
std::FILE* make_temporary(const char* path, const char* mode, char* temp) {
  char exclusive[8];
  std::snprintf(exclusive, sizeof exclusive, "%sx", mode);
  for (int i = 0; i < temporary_names; ++i) {
    temporary_name(path, i, temp);
    if (std::strcmp(temp, path) == 0) continue;  // a file named as a temporary is
    if (std::FILE* f = pc::dos_fopen(temp, exclusive)) return f;
    if (errno != EEXIST) return nullptr;
  }
  return nullptr;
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

// The bytes written whole in place of `path`: 1; 0 when the temporary file
// was made but not written or put in place; -1 when none could be made.
int replace(const char* path, const char* mode, const char* bytes, std::size_t n, char* temp) {
  std::FILE* f = make_temporary(path, mode, temp);
  if (!f) return -1;
  const bool written = std::fwrite(bytes, 1, n, f) == n;
  return put_in_place(temp, path, std::fclose(f) == 0 && written);
}

const char* read_mode(const char* mode) { return mode[0] && mode[1] == 'b' ? "rb" : "r"; }

}  // namespace

int16_t can_write_whole_file(const char* path) {
  return pc::dos_access(path, 2) == 0 || errno == ENOENT ? 1 : 0;
}

std::FILE* begin_whole_file(const char* path, const char* mode, char* temp) {
  // A name that exists and cannot be replaced (a directory, a read-only
  // file) would fail only at the end: refuse it before anything is asked.
  if (can_write_whole_file(path) == 0) {
    pc::report_write_failure(path);
    return nullptr;
  }
  return begin_new_whole_file(path, mode, temp);
}

std::FILE* begin_new_whole_file(const char* path, const char* mode, char* temp) {
  std::FILE* f = make_temporary(path, mode, temp);
  if (!f) pc::report_write_failure(path, temp);
  return f;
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
  if (put_in_place(temp, path, written) == 1) return 1;
  pc::report_write_failure(path);
  return 0;
}

int16_t write_whole_file(const char* path, const char* mode, const char* bytes, std::size_t n,
                         bool or_in_place) {
  // Read back as written: text mode compares the text, not its line ends.
  if (holds(path, read_mode(mode), bytes, n)) return 1;
  if (can_write_whole_file(path) == 0) {
    pc::report_write_failure(path);
    return 0;
  }
  // Known to differ: written and put in place without a second look.
  char temp[whole_file_name_bytes];
  const int replaced = replace(path, mode, bytes, n, temp);
  if (replaced == 1) return 1;
  if (or_in_place && pc::dos_access(path, 0) == 0) {
    if (pc::dos_rewrite(path, mode, bytes, n) == 0) return 1;
    pc::report_write_failure(path);
    return 0;
  }
  pc::report_write_failure(path, replaced < 0 ? temp : nullptr);
  return 0;
}

}  // namespace corvana
