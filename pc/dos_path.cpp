#include "dos_path.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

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

// What a directory holds under a DOS name: the entry DOS would find,
// canonical, and what it is; no entry; or no directory to look in.
struct Lookup {
  std::optional<HostPath> entry;
  bool no_directory = false;
};

// The exact host spelling wins over other casings. An entry's kind comes with
// the directory's listing; only a symlink's target is looked up.
Lookup find_entry(const fs::path& root, const fs::path& dir, const std::string& name) {
  struct Match {
    std::string name;
    bool symlink, directory;
  };
  const std::string exact = host_name(name);
  // The exact spelling, as DOS stores a name it makes, wins: one look instead
  // of reading the directory. A symlink there is judged with the others.
  const fs::path exact_path = dir / exact;
  struct stat st {};
  if (::lstat(exact_path.c_str(), &st) == 0 && !S_ISLNK(st.st_mode))
    return {HostPath{exact_path, true, S_ISDIR(st.st_mode)}};
  DIR* listing = ::opendir(dir.c_str());
  if (!listing) return {std::nullopt, errno == ENOENT || errno == ENOTDIR};
  std::vector<Match> matches;
  while (const dirent* e = ::readdir(listing)) {
    const std::string_view entry = e->d_name;
    if (entry == "." || entry == ".." || dos_spelling(entry) != name) continue;
    unsigned char type = e->d_type;
    if (type == DT_UNKNOWN) {
      if (::fstatat(::dirfd(listing), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
      type = S_ISLNK(st.st_mode) ? DT_LNK : S_ISDIR(st.st_mode) ? DT_DIR : DT_REG;
    }
    matches.push_back({std::string(entry), type == DT_LNK, type == DT_DIR});
  }
  ::closedir(listing);
  std::sort(matches.begin(), matches.end(), [&](const Match& a, const Match& b) {
    return (a.name == exact) != (b.name == exact) ? a.name == exact : a.name < b.name;
  });
  for (const Match& m : matches) {
    fs::path full = dir / m.name;
    if (!m.symlink) return {HostPath{full, true, m.directory}};
    std::error_code ec;
    fs::path target = fs::weakly_canonical(full, ec);
    if (ec || !inside(root, target)) continue;
    const fs::file_status status = fs::status(target, ec);
    return {HostPath{target, fs::exists(status), fs::is_directory(status), true}};
  }
  return {};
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

std::optional<HostPath> find_on_host(const fs::path& folder,
                                     const std::vector<std::string>& names) {
  std::error_code ec;
  const fs::path root = fs::canonical(folder, ec);
  if (ec) return std::nullopt;
  return find_under_root(root, names);
}

std::optional<HostPath> find_under_root(const fs::path& root,
                                        const std::vector<std::string>& names) {
  if (root.empty()) return std::nullopt;
  // A drive whose folder went away is caught by the first name's look; the
  // root alone is looked at itself.
  std::error_code ec;
  if (names.empty() && !fs::is_directory(root, ec)) return std::nullopt;
  HostPath out{root, true, true};
  for (const std::string& name : names) {
    if (!out.is_directory) return std::nullopt;
    Lookup found = find_entry(root, out.path, name);
    if (found.no_directory) return std::nullopt;
    if (found.entry) {
      out = std::move(*found.entry);
    } else {
      out.path /= host_name(name);
      out.exists = out.is_directory = out.link = false;
    }
  }
  return out;
}

bool dos_directory_exists(const Drive& d, const std::string& dir) {
  std::optional<DosPath> dos = parse_dos_path(dir, d.letter, {});
  if (!dos || dos->drive != upper(d.letter)) return false;
  std::optional<HostPath> host = find_on_host(d.folder, dos->names);
  return host && host->is_directory;
}

std::optional<ResolvedPath> resolve_dos_path(const char* path) {
  std::optional<ResolvedPath> out;
  if (path && has_machine()) {
    Machine& m = machine();
    if (std::optional<DosPath> dos = parse_dos_path(path, m.current_drive, m.current_dirs)) {
      if (const Drive* drive = m.drive(dos->drive)) {
        if (std::optional<HostPath> host = find_under_root(m.drive_root(*drive), dos->names))
          out = ResolvedPath{drive, std::move(*dos), std::move(*host)};
      }
    }
  }
  if (!out) errno = ENOENT;
  return out;
}

}  // namespace corvana::pc
