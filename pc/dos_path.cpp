#include "dos_path.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <utility>

namespace corvana::pc {

namespace fs = std::filesystem;

namespace {

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

bool is_separator(char c) { return c == '\\' || c == '/'; }

// Characters DOS will not take in a file name (below 20h refused too).
bool refused(char c) {
  constexpr std::string_view refused_chars = "\"*+,/:;<=>?[\\]|";
  return static_cast<unsigned char>(c) < 0x20 || refused_chars.find(c) != std::string_view::npos;
}

std::string_view cut(std::string_view part, std::size_t most) {
  part = part.substr(0, most);
  while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
  return part;
}

// Walks `rel`'s components onto `names`; false when one is refused.
bool append_components(std::vector<std::string>& names, std::string_view rel) {
  while (true) {
    std::size_t end = 0;
    while (end < rel.size() && !is_separator(rel[end])) ++end;
    std::string_view component = rel.substr(0, end);
    if (component == "..") {
      if (!names.empty()) names.pop_back();  // the root is its own parent
    } else if (component != ".") {
      std::optional<std::string> name = dos_name(component);
      if (!name) return false;
      names.push_back(std::move(*name));
    }
    if (end == rel.size()) return true;
    rel.remove_prefix(end + 1);
  }
}

// A host file name as DOS would spell it, upper-cased; nullopt when some
// character has no code page 437 form.
std::optional<std::string> dos_spelling(std::string_view host) {
  std::string out;
  for (std::size_t i = 0; i < host.size();) {
    auto byte = static_cast<unsigned char>(host[i]);
    if (byte < 0x80) {
      out += upper(static_cast<char>(byte));
      ++i;
      continue;
    }
    std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 0;
    if (length == 0 || i + length > host.size()) return std::nullopt;
    char32_t u = byte & (0x3F >> (length - 1));
    for (std::size_t k = 1; k < length; ++k) {
      auto next = static_cast<unsigned char>(host[i + k]);
      if ((next & 0xC0) != 0x80) return std::nullopt;
      u = (u << 6) | (next & 0x3F);
    }
    int c = unicode_to_cp437(u);
    if (c < 0x80) return std::nullopt;  // only the upper half travels as UTF-8
    out += static_cast<char>(c);
    i += length;
  }
  return out;
}

bool inside(const fs::path& root, const fs::path& p) {
  auto mismatch = std::mismatch(root.begin(), root.end(), p.begin(), p.end());
  return mismatch.first == root.end();
}

// Directories are opened as they are, never through a link, and only to look
// names up in: one that may be searched but not read is passed through, as
// the host passes through it.
constexpr int directory_flags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// The directory a name is looked up in, and where it is on the host.
struct Here {
  HostDir dir;
  fs::path path;
};

// `name` in `in` opened as a directory, which is at `path` on the host.
std::optional<Here> enter(const HostDir& in, const std::string& name, fs::path path) {
  const int fd = ::openat(in.fd(), name.c_str(), directory_flags);
  if (fd < 0) return std::nullopt;
  return Here{HostDir(fd, true), std::move(path)};
}

// `name` in `here`, taking its directory: what lstat tells of it there.
HostPath entry_in(Here& here, const std::string& name, bool exists, bool directory, bool link) {
  fs::path path = name == "." ? here.path : here.path / name;
  return HostPath{std::move(path), exists, directory, link, std::move(here.dir), name};
}

// The entry a symlink inside the drive leads to, reached again from the root
// by descriptors along the canonical path of its target: nullopt when the
// target lies outside, or a link is met on the way (one put there since).
std::optional<HostPath> through_link(const Here& root, const Here& here, const std::string& name) {
  char target[PATH_MAX];
  const ssize_t n = ::readlinkat(here.dir.fd(), name.c_str(), target, sizeof target);
  if (n <= 0 || static_cast<std::size_t>(n) >= sizeof target) return std::nullopt;
  std::error_code ec;
  const fs::path canonical = fs::weakly_canonical(here.path / std::string(target, n), ec);
  if (ec || !inside(root.path, canonical)) return std::nullopt;
  std::vector<std::string> names;
  for (const fs::path& part : canonical.lexically_relative(root.path)) {
    if (!part.empty() && part != ".") names.push_back(part.string());
  }
  Here at{HostDir(root.dir.fd(), false), root.path};
  if (names.empty()) return entry_in(at, ".", true, true, true);
  for (std::size_t i = 0; i + 1 < names.size(); ++i) {
    std::optional<Here> next = enter(at.dir, names[i], at.path / names[i]);
    if (!next) return std::nullopt;
    at = std::move(*next);
  }
  struct stat st {};
  if (::fstatat(at.dir.fd(), names.back().c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
    return errno == ENOENT ? std::optional(entry_in(at, names.back(), false, false, true))
                           : std::nullopt;
  if (S_ISLNK(st.st_mode)) return std::nullopt;
  return entry_in(at, names.back(), true, S_ISDIR(st.st_mode), true);
}

// The entry DOS finds under `name` in a listing of `here`: the exact host
// spelling first, then the other casings in order; a symlink counts where it
// leads inside the drive, and is passed over where it leads out.
std::optional<HostPath> find_listed(const Here& root, Here& here, const std::string& name) {
  struct Match {
    std::string name;
    bool symlink, directory;
  };
  // The listing is read from a descriptor of its own, at its own offset.
  const HostDir listing(::openat(here.dir.fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC), true);
  if (listing.fd() < 0) return std::nullopt;
  std::vector<Match> matches;
  alignas(dirent64) char buffer[16384];
  for (ssize_t got; (got = ::getdents64(listing.fd(), reinterpret_cast<dirent64*>(buffer),
                                        sizeof buffer)) > 0;) {
    for (ssize_t at = 0; at < got;) {
      const auto* e = reinterpret_cast<const dirent64*>(buffer + at);
      at += e->d_reclen;
      const std::string_view entry = e->d_name;
      if (entry == "." || entry == ".." || dos_spelling(entry) != name) continue;
      unsigned char type = e->d_type;
      if (type == DT_UNKNOWN) {
        struct stat st {};
        if (::fstatat(listing.fd(), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        type = S_ISLNK(st.st_mode) ? DT_LNK : S_ISDIR(st.st_mode) ? DT_DIR : DT_REG;
      }
      matches.push_back({std::string(entry), type == DT_LNK, type == DT_DIR});
    }
  }
  const std::string exact = host_name(name);
  std::sort(matches.begin(), matches.end(), [&](const Match& a, const Match& b) {
    return (a.name == exact) != (b.name == exact) ? a.name == exact : a.name < b.name;
  });
  for (const Match& m : matches) {
    if (!m.symlink) return entry_in(here, m.name, true, m.directory, false);
    if (std::optional<HostPath> target = through_link(root, here, m.name)) return target;
  }
  return std::nullopt;
}

// The entry under one name in `here`. The exact spelling, as DOS stores a
// name it makes, wins: one look instead of reading the directory. A symlink
// there is judged with the others.
std::optional<HostPath> find_entry(const Here& root, Here& here, const std::string& name) {
  const std::string exact = host_name(name);
  struct stat st {};
  if (::fstatat(here.dir.fd(), exact.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
      !S_ISLNK(st.st_mode))
    return entry_in(here, exact, true, S_ISDIR(st.st_mode), false);
  return find_listed(root, here, name);
}

}  // namespace

std::string DosPath::text() const {
  std::string out;
  for (const std::string& name : names) out += "\\" + name;
  return out.empty() ? "\\" : out;
}

bool is_device_name(std::string_view stored) {
  const std::string_view base = stored.substr(0, stored.find('.'));
  for (std::string_view device : {"CON", "PRN", "AUX", "NUL", "COM1", "COM2", "COM3", "COM4",
                                  "LPT1", "LPT2", "LPT3", "CLOCK$"}) {
    if (base == device) return true;
  }
  return false;
}

bool names_a_device(const DosPath& path) {
  return !path.names.empty() && is_device_name(path.names.back());
}

std::optional<std::string> dos_name(std::string_view component) {
  if (component.find_first_not_of('.') == std::string_view::npos) return std::nullopt;
  std::size_t dot = component.find('.');
  if (dot != std::string_view::npos && component.find('.', dot + 1) != std::string_view::npos)
    return std::nullopt;
  if (std::any_of(component.begin(), component.end(), refused)) return std::nullopt;
  std::string_view base = cut(component.substr(0, dot), 8);
  if (base.empty()) return std::nullopt;
  std::string out(base);
  if (dot != std::string_view::npos) {
    std::string_view extension = cut(component.substr(dot + 1), 3);
    if (!extension.empty()) (out += '.') += extension;
  }
  std::transform(out.begin(), out.end(), out.begin(), upper);
  return out;
}

std::optional<DosPath> parse_dos_path(std::string_view path, char current_drive,
                                      const std::array<std::string, 26>& current_dirs) {
  DosPath out;
  out.drive = upper(current_drive);
  bool named_drive = path.size() >= 2 && path[1] == ':';
  if (named_drive) {
    out.drive = upper(path[0]);
    path.remove_prefix(2);
  }
  if (out.drive < 'A' || out.drive > 'Z' || (path.empty() && !named_drive)) return std::nullopt;
  if (!path.empty() && is_separator(path.front())) {
    path.remove_prefix(1);
  } else {
    // A current directory that is not one DOS could hold counts as the root.
    std::string_view dir = current_dirs[static_cast<std::size_t>(out.drive - 'A')];
    while (!dir.empty() && is_separator(dir.front())) dir.remove_prefix(1);
    if (!dir.empty() && !append_components(out.names, dir)) out.names.clear();
  }
  if (!path.empty() && !append_components(out.names, path)) return std::nullopt;
  if (out.text().size() > dos_path_max) return std::nullopt;
  return out;
}

std::string host_name(std::string_view dos) {
  std::string out;
  for (char c : dos) {
    auto byte = static_cast<uint8_t>(c);
    out += byte < 0x80 ? std::string(1, c) : std::string(cp437_utf8(byte));
  }
  return out;
}

HostDir::HostDir(HostDir&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), owned_(std::exchange(other.owned_, false)) {}

HostDir& HostDir::operator=(HostDir&& other) noexcept {
  std::swap(fd_, other.fd_);
  std::swap(owned_, other.owned_);
  return *this;
}

HostDir::~HostDir() {
  if (owned_) ::close(fd_);
}

std::optional<HostPath> find_under_root(const HostDir& root, const fs::path& path,
                                        const std::vector<std::string>& names) {
  if (root.fd() < 0 || path.empty()) return std::nullopt;
  const Here top{HostDir(root.fd(), false), path};
  Here here{HostDir(root.fd(), false), path};
  for (std::size_t i = 0; i + 1 < names.size(); ++i) {
    // A device's name is no directory, whatever the host holds under it.
    if (is_device_name(names[i])) return std::nullopt;
    // A directory on the way under its exact spelling is entered at once;
    // another casing, or a link inside the drive, is looked for as a last
    // name is.
    const std::string exact = host_name(names[i]);
    std::optional<Here> next = enter(here.dir, exact, here.path / exact);
    if (!next) {
      std::optional<HostPath> found =
          errno == ENOENT ? find_listed(top, here, names[i]) : find_entry(top, here, names[i]);
      if (found && found->is_directory) next = enter(found->dir, found->name, found->path);
    }
    if (!next) return std::nullopt;
    here = std::move(*next);
  }
  if (names.empty()) {
    // The root alone is looked at itself: gone from the host, it is no
    // directory; otherwise the first name's look tells.
    struct stat st {};
    if (::fstat(root.fd(), &st) != 0 || st.st_nlink == 0) return std::nullopt;
    return entry_in(here, ".", true, true, false);
  }
  if (std::optional<HostPath> found = find_entry(top, here, names.back())) return found;
  return entry_in(here, host_name(names.back()), false, false, false);
}

std::optional<HostPath> find_on_host(const fs::path& folder,
                                     const std::vector<std::string>& names) {
  std::error_code ec;
  const fs::path root = fs::canonical(folder, ec);
  if (ec) return std::nullopt;
  const HostDir dir(::open(root.c_str(), directory_flags), true);
  std::optional<HostPath> out = find_under_root(dir, root, names);
  if (out) out->dir = HostDir();
  return out;
}

bool dos_directory_exists(const Drive& d, const std::string& dir) {
  std::optional<DosPath> dos = parse_dos_path(dir, d.letter, {});
  if (!dos || dos->drive != upper(d.letter)) return false;
  std::optional<HostPath> host = find_on_host(d.folder, dos->names);
  return host && host->is_directory && !names_a_device(*dos);
}

std::optional<ResolvedPath> resolve_dos_path(const char* path) {
  std::optional<ResolvedPath> out;
  if (path && has_machine()) {
    Machine& m = machine();
    if (std::optional<DosPath> dos = parse_dos_path(path, m.current_drive, m.current_dirs)) {
      if (const Drive* drive = m.drive(dos->drive)) {
        if (std::optional<HostPath> host = find_under_root(HostDir(m.drive_root_dir(*drive), false),
                                                           m.drive_root(*drive), dos->names))
          out = ResolvedPath{drive, std::move(*dos), std::move(*host)};
      }
    }
  }
  if (!out) errno = ENOENT;
  return out;
}

}  // namespace corvana::pc
