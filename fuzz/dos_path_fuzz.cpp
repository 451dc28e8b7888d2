// Any bytes as a DOS path: refused, or held in DOS's form and landing inside
// the drive's folder, whatever links the folder holds.
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "pc/dos_path.h"

namespace fs = std::filesystem;
using namespace corvana::pc;

namespace {

fs::path folder;

// Compares whole path components, so a sibling whose name merely starts like the folder's does not
// count as inside. Any ".." is refused first, since a path can begin with the folder and still
// climb out of it.
bool inside(const fs::path& p) {
  if (std::find(p.begin(), p.end(), "..") != p.end()) return false;
  return std::mismatch(folder.begin(), folder.end(), p.begin(), p.end()).first == folder.end();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static char temp[] = "/tmp/corvana-fuzz-dos-XXXXXX";
  if (!mkdtemp(temp)) return 1;
  // The canonical form keeps the prefix comparison valid where /tmp is itself a link.
  folder = fs::canonical(temp);
  fs::create_directories(folder / "KESTO/Sub");
  std::ofstream(folder / "KESTO/a.txt") << "a";
  // OUT, UP and KESTO/UP2 lead out of the folder, IN stays within it, and LOOP names itself and so
  // never resolves.
  fs::create_directory_symlink("/", folder / "OUT");
  fs::create_directory_symlink("..", folder / "UP");
  fs::create_directory_symlink("../..", folder / "KESTO/UP2");
  fs::create_directory_symlink("KESTO", folder / "IN");
  fs::create_symlink("LOOP", folder / "LOOP");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  std::array<std::string, 26> dirs;
  dirs.fill("\\");
  dirs['C' - 'A'] = "\\KESTO";
  std::string_view path(reinterpret_cast<const char*>(data), size);
  auto dos = parse_dos_path(path, 'C', dirs);
  if (!dos) return 0;
  if (dos->text().size() > dos_path_max) __builtin_trap();
  for (const std::string& name : dos->names)
    if (dos_name(name) != name) __builtin_trap();  // stored names are already in DOS's form
  // Only drive C has a folder here; for other drives the checks on form are all that apply.
  if (dos->drive != 'C') return 0;
  auto host = find_on_host(folder, dos->names);
  if (host && !inside(host->path)) __builtin_trap();
  return 0;
}
