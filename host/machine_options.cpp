/*
 * Turns the command line into a HostOptions in one pass over the arguments, then settles what
 * depends on the whole line: the drive list, the starting drive and directory, and the video pace.
 * Numbers, drives and directories go through small parsers that give null for bad input, and a
 * refusal ends the parse at once with its message in *error. Because drives and starting directory
 * are matched up after the pass, their options may come in either order. The default drive folder
 * is created near the end, and the starting directory is looked up on its drive after that.
 */
#include "machine_options.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string_view>

#include "pc/key_notation.h"
#include "scratch_drive.h"

namespace corvana::host {

using namespace pc;
namespace {

namespace fs = std::filesystem;

// Gives std::nullopt itself rather than an optional of one type, so the same return statement
// serves parse_drive, parse_cwd and parse_machine_options. A null `error` is allowed; the message
// is then dropped.
std::nullopt_t refuse(std::string* error, std::string message) {
  if (error) *error = std::move(message);
  return std::nullopt;
}

std::string in_quotes(std::string_view s) { return std::string(1, '"').append(s) + '"'; }

// Decimal digits only, no sign, at most `max`.
std::optional<uint64_t> decimal(std::string_view s, uint64_t max) {
  // Twenty digits are enough for the largest 64-bit value, 18446744073709551615. A longer string
  // is refused even when the extra digits are leading zeros.
  if (s.empty() || s.size() > 20) return std::nullopt;
  uint64_t n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    auto d = static_cast<uint64_t>(c - '0');
    // Tested before multiplying, so n cannot wrap. With max 255, "256" reaches n = 25 and d = 6:
    // (255 - 6) / 10 is 24, less than 25, so it is refused, while "255" gives 25 and passes. max
    // must be at least 9, or max - d could itself wrap.
    if (n > (max - d) / 10) return std::nullopt;
    n = n * 10 + d;
  }
  return n;
}

std::optional<char> drive_letter(char c) {
  // Upper case is the one form kept, so has_drive and the later letter comparisons need no case
  // folding.
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  if (c < 'A' || c > 'Z') return std::nullopt;
  return c;
}

// L=DIR[,free=BYTES]
std::optional<Drive> parse_drive(std::string_view arg, std::string* error) {
  // At least one character must follow the '=', so "C=" is refused here as malformed, not below as
  // a missing folder.
  std::optional<char> letter =
      arg.size() > 2 && arg[1] == '=' ? drive_letter(arg[0]) : std::nullopt;
  if (!letter) return refuse(error, "--drive " + in_quotes(arg) + ": expected L=DIR[,free=BYTES]");
  Drive d{*letter, {}, std::nullopt};
  std::string_view dir = arg.substr(2);
  // The last ",free=" counts, so a folder whose own name holds that text can be given when a size
  // follows it: "D=/a,free=x,free=100" is the folder "/a,free=x" with 100 bytes free. The 6
  // skipped below is the length of ",free=".
  if (std::size_t at = dir.rfind(",free="); at != std::string_view::npos) {
    d.free_bytes = decimal(dir.substr(at + 6), std::numeric_limits<uint64_t>::max());
    if (!d.free_bytes) {
      return refuse(error, "--drive " + in_quotes(arg) + ": free= wants a number of bytes");
    }
    dir = dir.substr(0, at);
  }
  std::error_code ec;
  if (dir.empty() || !fs::is_directory(dir, ec)) {
    return refuse(error, "--drive " + in_quotes(arg) + ": no folder " + in_quotes(dir));
  }
  // An absolute path still names the same folder if the process changes its working directory
  // later. When it cannot be worked out, the path is kept as typed.
  d.folder = fs::absolute(dir, ec);
  if (ec) d.folder = dir;
  return d;
}

// L:\PATH as the drive letter and the directory from the root, DOS spelling.
std::optional<std::pair<char, std::string>> parse_cwd(std::string_view arg, std::string* error) {
  std::optional<char> letter =
      arg.size() >= 2 && arg[1] == ':' ? drive_letter(arg[0]) : std::nullopt;
  // From the root: a path relative to a drive's current directory means
  // nothing before the machine starts.
  if (!letter || (arg.size() > 2 && arg[2] != '\\' && arg[2] != '/'))
    return refuse(error, "--cwd " + in_quotes(arg) + ": expected L:\\PATH, from the drive's root");
  // Rebuilt part by part into one form: upper case, a backslash before each name and none at the
  // end. "c:/games//new/" becomes "\GAMES\NEW"; "C:" and "C:\" leave dir empty, which is returned
  // as "\".
  std::string dir;
  std::string_view rest = arg.substr(2);
  while (!rest.empty()) {
    std::size_t end = rest.find_first_of("\\/");
    std::string_view part = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    if (part.empty() || part == ".") continue;
    if (part == "..") return refuse(error, "--cwd " + in_quotes(arg) + ": \"..\" leaves the root");
    dir += '\\';
    for (char c : part) dir += static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  }
  return std::pair{*letter, dir.empty() ? std::string("\\") : dir};
}

// A key script longer than this is no script a person wrote: refused rather
// than read until memory runs out (a device, a runaway pipe).
constexpr std::size_t most_key_bytes = 16u << 20;

// The file's bytes ("-": standard input); null with errno set when unreadable
// (EFBIG when longer than most_key_bytes). Plain stdio: the stream library
// would otherwise set itself up in every run for this one read.
std::optional<std::string> read_bytes(const std::string& file) {
  const bool from_stdin = file == "-";
  std::error_code ec;
  // Opening a folder for reading can succeed on Linux and fail only at the first read, so it is
  // turned away here with a clear errno.
  if (!from_stdin && fs::is_directory(file, ec)) {
    errno = EISDIR;
    return std::nullopt;
  }
  // Cleared so that the caller can tell a failure that set errno from one that did not;
  // parse_machine_options reports the latter as EIO.
  errno = 0;
  std::FILE* f = from_stdin ? stdin : std::fopen(file.c_str(), "rb");
  if (!f) return std::nullopt;
  std::string bytes;
  char buf[4096];
  // The size is tested before each read, so the loop ends at most one buffer past the limit. A
  // file of exactly 16 MiB is accepted: its next read gives 0 bytes.
  for (std::size_t n;
       bytes.size() <= most_key_bytes && (n = std::fread(buf, 1, sizeof buf, f)) > 0;)
    bytes.append(buf, n);
  // Asked before fclose, after which f must not be used. Standard input stays open, as it was not
  // opened here.
  const bool failed = std::ferror(f) != 0;
  if (!from_stdin) std::fclose(f);
  if (failed) return std::nullopt;
  if (bytes.size() > most_key_bytes) {
    errno = EFBIG;
    return std::nullopt;
  }
  return bytes;
}

// Why a report could not be written to `file` at the end of the run, or
// nothing when it can: an existing file that may be written, or a new one in
// a folder that may be written to.
std::optional<std::string> cannot_create(const std::string& file) {
  if (file == "-") return std::nullopt;
  std::error_code ec;
  const fs::path path(file);
  if (fs::is_directory(path, ec)) return std::string(std::strerror(EISDIR));
  const bool exists = fs::exists(path, ec);
  fs::path folder = path.parent_path();
  // A bare name such as "out.txt" has an empty parent path, which means the working directory.
  if (folder.empty()) folder = ".";
  if (!exists && !fs::is_directory(folder, ec)) return std::string(std::strerror(ENOENT));
  // A new file needs a writable folder, an existing one only has to be writable itself. This asks
  // without creating anything, so a later refusal leaves no empty report behind.
  if (access(exists ? path.c_str() : folder.c_str(), W_OK) != 0)
    return std::string(std::strerror(errno));
  return std::nullopt;
}

bool has_drive(const std::vector<Drive>& drives, char letter) {
  for (const Drive& d : drives) {
    if (d.letter == letter) return true;
  }
  return false;
}

// $XDG_DATA_HOME/corvana/drive_c, or ~/.local/share/corvana/drive_c.
std::optional<fs::path> default_drive_folder() {
  const char* data = std::getenv("XDG_DATA_HOME");
  // A relative value would make the folder depend on the working directory, so it is passed over,
  // like an empty one, and HOME is tried.
  if (data && data[0] == '/') return fs::path(data) / "corvana" / "drive_c";
  const char* home = std::getenv("HOME");
  if (home && home[0]) return fs::path(home) / ".local" / "share" / "corvana" / "drive_c";
  return std::nullopt;
}

// The options that take a value; other names, apart from --help and --version, are refused before
// the branches are reached. A name added here needs its own branch in parse_machine_options, since
// the last one treats whatever is left as --screen-html.
constexpr std::string_view valued_options[] = {
    "--drive",      "--cwd",  "--adapter",   "--dos",    "--memory",      "--heap",
    "--video-pace", "--keys", "--keys-file", "--screen", "--screen-html", "--dump",
};

}  // namespace

std::optional<HostOptions> parse_machine_options(int argc, char** argv, std::string* error,
                                                 bool scratch_drive) {
  HostOptions o;
  // Emptied so that an empty list after the loop means no --drive was given, whatever a new
  // MachineDescription holds.
  o.machine.drives.clear();
  o.machine.video_pace_us = default_video_pace_us;
  std::optional<std::pair<char, std::string>> cwd;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i] ? argv[i] : "";
    if (!arg.starts_with("--")) return refuse(error, "unexpected argument " + in_quotes(arg));
    // Only the first '=' splits, so "--drive=C=/games" gives the name "--drive" and the value
    // "C=/games".
    std::size_t eq = arg.find('=');
    std::string_view name = arg.substr(0, eq);
    std::optional<std::string_view> given;
    if (eq != std::string_view::npos) given = arg.substr(eq + 1);
    if (name == "--help" || name == "--version") {
      if (given) return refuse(error, std::string(name) + " takes no value");
      (name == "--help" ? o.help : o.version) = true;
      continue;
    }
    bool known = false;
    for (std::string_view v : valued_options) known = known || v == name;
    if (!known) return refuse(error, "unknown option " + in_quotes(name));
    if (!given) {
      // The next argument is the value whatever it looks like, even when it starts with "--".
      // Stepping i keeps the loop from reading it again as an option.
      if (i + 1 >= argc || !argv[i + 1]) return refuse(error, std::string(name) + " needs a value");
      given = argv[++i];
    }
    std::string_view value = *given;
    auto bad = [&](std::string_view wants) {
      return refuse(error, std::string(name) + " " + in_quotes(value) + ": " + std::string(wants));
    };

    if (name == "--drive") {
      std::optional<Drive> d = parse_drive(value, error);
      if (!d) return std::nullopt;
      if (has_drive(o.machine.drives, d->letter)) return bad("drive given twice");
      o.machine.drives.push_back(*d);
    } else if (name == "--cwd") {
      // Unlike a drive letter, --cwd may be repeated; the last one wins.
      cwd = parse_cwd(value, error);
      if (!cwd) return std::nullopt;
    } else if (name == "--adapter") {
      std::optional<Adapter> a = adapter_by_name(std::string(value));
      if (!a) return bad("unknown adapter");
      o.machine.adapter = *a;
    } else if (name == "--dos") {
      std::size_t dot = value.find('.');
      std::optional<uint64_t> major = decimal(value.substr(0, dot), 255);
      // The minor version is a whole number, not a fraction: "3.30" gives 30 and "3.3" gives 3.
      // Without a dot it stays null and the value is refused.
      std::optional<uint64_t> minor =
          dot == std::string_view::npos ? std::nullopt : decimal(value.substr(dot + 1), 255);
      if (!major || !minor) return bad("expected MAJOR.MINOR, each 0 to 255");
      o.machine.dos_major = static_cast<uint8_t>(*major);
      o.machine.dos_minor = static_cast<uint8_t>(*minor);
    } else if (name == "--memory") {
      std::optional<uint64_t> kb = decimal(value, 65535);
      if (!kb) return bad("expected KB, 0 to 65535");
      o.machine.memory_kb = static_cast<uint16_t>(*kb);
    } else if (name == "--heap") {
      std::optional<uint64_t> bytes = decimal(value, std::numeric_limits<std::size_t>::max());
      if (!bytes) return bad("expected a number of bytes");
      o.machine.heap_limit = static_cast<std::size_t>(*bytes);
    } else if (name == "--video-pace") {
      std::optional<uint64_t> us = decimal(value, std::numeric_limits<uint32_t>::max());
      if (!us) return bad("expected microseconds");
      o.machine.video_pace_us = static_cast<uint32_t>(*us);
    } else if (name == "--keys" || name == "--keys-file") {
      std::optional<std::string> text = std::string(value);
      if (name == "--keys-file") {
        text = read_bytes(std::string(value));
        if (!text && errno == EFBIG) return bad("longer than 16 MiB");
        if (!text) return bad(std::string("cannot read: ") + std::strerror(errno ? errno : EIO));
      }
      std::string why;
      std::optional<std::vector<KeyEvent>> keys = parse_key_notation(*text, &why);
      if (!keys) {
        // A script on the line may be long: the message quotes only the fault.
        if (name == "--keys") return refuse(error, "--keys: " + why);
        return bad(why);
      }
      // Scripts from both options are joined in the order given. The separate flag keeps a run
      // headless even if its script holds no events.
      o.keys.insert(o.keys.end(), keys->begin(), keys->end());
      o.headless = true;
    } else {
      if (value.empty()) return bad("needs a file name");
      if (std::optional<std::string> why = cannot_create(std::string(value)))
        return bad("cannot be written: " + *why);
      std::string& file = name == "--screen" ? o.screen_file
                          : name == "--dump" ? o.dump_file
                                             : o.screen_html_file;
      file = value;
    }
  }

  std::optional<fs::path> default_folder;
  // --help and --version are left out so that asking for them makes no temporary folder.
  if (o.machine.drives.empty() && scratch_drive && !o.help && !o.version) {
    std::optional<fs::path> scratch = make_scratch_drive();
    if (!scratch) return refuse(error, "cannot make a scratch drive C in the temporary folder");
    o.machine.drives.push_back(Drive{'C', *scratch, std::nullopt});
  } else if (o.machine.drives.empty()) {
    default_folder = default_drive_folder();
    if (!default_folder)
      return refuse(error, "no --drive given and neither XDG_DATA_HOME nor HOME is set");
    o.machine.drives.push_back(Drive{'C', *default_folder, std::nullopt});
  }
  if (cwd) {
    // Checked against the finished list, so a drive C added just above counts too.
    if (!has_drive(o.machine.drives, cwd->first)) {
      return refuse(error, "--cwd " + std::string(1, cwd->first) + ":" + cwd->second +
                               ": there is no drive " + std::string(1, cwd->first));
    }
    o.machine.current_drive = cwd->first;
    o.machine.current_dir = cwd->second;
  } else if (!has_drive(o.machine.drives, 'C')) {
    // Without drive C the run starts on the first drive in letter order.
    char first = 'Z';
    for (const Drive& d : o.machine.drives) first = std::min(first, d.letter);
    o.machine.current_drive = first;
  }
  // Overrides --video-pace wherever it stood on the line.
  if (o.headless) o.machine.video_pace_us = 0;

  if (default_folder && !o.help && !o.version) {
    std::error_code ec;
    // The return value is no test, being false for a folder that already exists; ec and a look at
    // the folder decide instead.
    fs::create_directories(*default_folder, ec);
    if (ec || !fs::is_directory(*default_folder, ec)) {
      return refuse(error,
                    "cannot create " + in_quotes(default_folder->string()) + ": " + ec.message());
    }
  }
  if (cwd && !o.help && !o.version) {
    // Comes after the default folder is created, so that drive C can be searched on its first use.
    // Letters are unique in the list, so at most one drive is looked at.
    for (const Drive& d : o.machine.drives) {
      if (d.letter == cwd->first && !dos_directory_exists(d, cwd->second))
        return refuse(error, "--cwd " + std::string(1, cwd->first) + ":" + cwd->second +
                                 ": no such directory on drive " + std::string(1, cwd->first));
    }
  }
  return o;
}

}  // namespace corvana::host
