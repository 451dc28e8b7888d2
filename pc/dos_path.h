// DOS paths on the host: how a path a program gives names a drive and the
// directories from its root, and where that lands in the drive's host folder.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/machine.h"

namespace corvana::pc {

// DOS holds at most this many characters of a path after the drive.
inline constexpr std::size_t dos_path_max = 64;

// A path made canonical: its drive and the names from the root, each as DOS
// stores it (upper case, 8.3, code page 437 bytes).
struct DosPath {
  char drive = 'C';
  std::vector<std::string> names;
  std::string text() const;  // "\\KESTO\\DOZIZ.ADA"; "\\" for the root
};

// One name as DOS stores it; nullopt when DOS refuses it.
std::optional<std::string> dos_name(std::string_view component);

// Takes a path apart against the current drive and each drive's current
// directory. nullopt when the path is not one DOS can hold. The drive named
// need not exist.
std::optional<DosPath> parse_dos_path(std::string_view path, char current_drive,
                                      const std::array<std::string, 26>& current_dirs);

// A directory descriptor: one the lookup opened, closed when it goes, or the
// drive's root, which the machine holds open while it runs.
class HostDir {
 public:
  HostDir() = default;
  HostDir(int fd, bool owned) : fd_(fd), owned_(owned) {}
  HostDir(HostDir&& other) noexcept;
  HostDir& operator=(HostDir&& other) noexcept;
  ~HostDir();
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
  bool owned_ = false;
};

// Where a path's names are under a drive's folder: the entry found, or where
// a missing last name would be created (under its stored name). The lookup
// goes from the drive's root one directory descriptor at a time and never
// through a link, so that what is done to the entry, relative to `dir`,
// happens where it was looked up, whatever is renamed or linked meanwhile.
struct HostPath {
  std::filesystem::path path;  // where that is on the host, for messages
  bool exists = false;
  bool is_directory = false;
  bool link = false;  // the name is a symlink inside the folder, the entry where it leads
  HostDir dir;        // the directory that holds the entry
  std::string name;   // the entry's host name in `dir`; "." for the root itself
};

// Looks the names up one directory at a time under the drive's root (its
// canonical folder, and that folder opened), ignoring case and scanning the
// host directory afresh each time. nullopt when a directory on the way is
// missing or is not a directory. Host symlinks that lead out of the folder
// count as absent.
std::optional<HostPath> find_under_root(const HostDir& root, const std::filesystem::path& path,
                                        const std::vector<std::string>& names);
// The same under a folder not yet opened: the entry without its directory.
std::optional<HostPath> find_on_host(const std::filesystem::path& folder,
                                     const std::vector<std::string>& names);

// A stored name that DOS keeps for a device (CON, PRN, AUX, NUL, COM1..COM4,
// LPT1..LPT3, CLOCK$, with any extension): no file or directory can be made under it.
bool is_device_name(std::string_view stored);
// Whether the path's last name is a device's: no directory to enter, nor a
// file. (A device's name on the way fails the lookup itself.)
bool names_a_device(const DosPath& path);

// A host file name for a stored DOS name (80h..FFh as UTF-8 of their glyphs).
std::string host_name(std::string_view dos);

// Both steps on the current machine. nullopt with errno ENOENT for a path DOS
// refuses, a missing drive or a missing directory on the way.
struct ResolvedPath {
  const Drive* drive = nullptr;
  DosPath dos;
  HostPath host;
};
std::optional<ResolvedPath> resolve_dos_path(const char* path);

}  // namespace corvana::pc
