// The terminal's scratch drive: a fresh temporary folder, removed when the
// run ends, however it ends.
#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "host/host.h"

namespace corvana::host {

namespace {

// The folder a signal handler removes: set once it exists, cleared when the
// run removed it itself.
char scratch_path[4096];
volatile bool scratch_set = false;

struct LinuxDirent64 {
  uint64_t ino;
  int64_t off;
  unsigned short reclen;
  unsigned char type;
  char name[1];
};

// Removes everything under the open folder `dir`, with system calls only, so
// that a signal handler may call it. Deeper than `depth` it gives up.
void empty_folder(int dir, int depth) {
  alignas(8) char buf[2048];
  for (;;) {
    const long got = syscall(SYS_getdents64, dir, buf, sizeof buf);
    if (got <= 0) return;
    bool removed = false;
    for (long at = 0; at < got;) {
      const auto* e = reinterpret_cast<const LinuxDirent64*>(buf + at);
      at += e->reclen;
      const char* name = e->name;
      if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
      if (unlinkat(dir, name, 0) == 0) {
        removed = true;
        continue;
      }
      if (depth <= 0) continue;
      const int sub = openat(dir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (sub < 0) continue;
      empty_folder(sub, depth - 1);
      close(sub);
      if (unlinkat(dir, name, AT_REMOVEDIR) == 0) removed = true;
    }
    // Entries removed while reading: read the folder again from its start.
    if (removed) lseek(dir, 0, SEEK_SET);
  }
}

}  // namespace

std::optional<std::filesystem::path> make_scratch_drive() {
  std::error_code ec;
  std::filesystem::path base = std::filesystem::temp_directory_path(ec);
  if (ec) base = "/tmp";
  std::string templ = (base / "corvana-drive-c-XXXXXX").string();
  if (templ.size() >= sizeof scratch_path || !mkdtemp(templ.data())) return std::nullopt;
  std::memcpy(scratch_path, templ.c_str(), templ.size() + 1);
  scratch_set = true;
  return std::filesystem::path(templ);
}

void remove_scratch_drive() {
  if (!scratch_set) return;
  const int dir = open(scratch_path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dir >= 0) {
    empty_folder(dir, 16);
    close(dir);
  }
  rmdir(scratch_path);
  scratch_set = false;
}

}  // namespace corvana::host
