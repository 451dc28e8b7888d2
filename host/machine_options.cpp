#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string_view>

#include "host/host.h"
#include "pc/key_notation.h"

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

// All the key scripts of one run together: more is no script a person wrote,
// and a run keeps every step of them (four bytes each) until it ends.
constexpr std::size_t most_key_bytes = 16u << 20;
constexpr const char* scripts_too_long = "the key scripts of a run are at most 16 MiB together";
// A snapshot is 4000 bytes kept and some 6 KB of the dump.
constexpr std::size_t most_snaps = 1000;

// The bytes of a key script file ("-": standard input), read only while
// there are at most `most` of them; null with *why saying why not.
std::optional<std::string> read_key_file(const std::string& file, std::size_t most,
                                         std::string* why) {
  const bool from_stdin = file == "-";
  // Opened without waiting for a FIFO's writer: one with none reads as empty.
  const int fd =
      from_stdin ? STDIN_FILENO : open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  struct stat st {};
  if (fd < 0 || fstat(fd, &st) != 0) {
    *why = std::string("cannot read: ") + std::strerror(errno);
    return std::nullopt;
  }
  struct Closes {
    int fd;
    ~Closes() {
      if (fd != STDIN_FILENO) close(fd);
    }
  } closes{fd};
  // A pipe or FIFO is how a script hands over its keys (<(printf ...)); a
  // device or socket may give bytes without end or never.
  if (!from_stdin && !S_ISREG(st.st_mode) && !S_ISFIFO(st.st_mode)) {
    *why = S_ISDIR(st.st_mode) ? std::string("cannot read: ") + std::strerror(EISDIR)
                               : std::string("neither a regular file nor a pipe");
    return std::nullopt;
  }
  // From here a pipe's reads wait for what its writer still has to give.
  if (S_ISFIFO(st.st_mode) && !from_stdin) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  if (!from_stdin && static_cast<uint64_t>(st.st_size) > most) {
    *why = scripts_too_long;
    return std::nullopt;
  }
  std::string bytes;
  // Room for the most at once: pages never filled cost nothing.
  bytes.reserve(most + 1);
  char buf[65536];
  while (bytes.size() <= most) {
    const ssize_t n = read(fd, buf, std::min(sizeof buf, most + 1 - bytes.size()));
    if (n == 0) break;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *why = std::string("cannot read: ") + std::strerror(errno);
      return std::nullopt;
    }
    bytes.append(buf, static_cast<std::size_t>(n));
  }
  if (bytes.size() > most) {
    *why = scripts_too_long;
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

// Drive C without --drive, as the help names it; the folder under the data
// folder is what follows the variable's name.
constexpr std::string_view shown_drive_c = "$XDG_DATA_HOME/corvana/drive_c";
constexpr std::string_view drive_c_in_data = shown_drive_c.substr(shown_drive_c.find('/') + 1);

// $XDG_DATA_HOME/corvana/drive_c, or ~/.local/share/corvana/drive_c.
std::optional<fs::path> default_drive_folder() {
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data && data[0] == '/') return fs::path(data) / drive_c_in_data;
  const char* home = std::getenv("HOME");
  if (home && home[0]) return fs::path(home) / ".local" / "share" / drive_c_in_data;
  return std::nullopt;
}

}  // namespace

struct OptionReading {
  HostOptions& o;
  std::string_view name, value;
  std::string* error;
  std::optional<std::pair<char, std::string>> cwd;
  std::size_t script_bytes = 0, snaps = 0;  // of the key scripts so far

  bool refuse(std::string message) {
    if (error) *error = std::move(message);
    return false;
  }
  // The option and its value, then what is wrong with it.
  bool bad(std::string_view wants) {
    return refuse(std::string(name).append(" \"").append(value).append("\": ").append(wants));
  }
};

namespace {

bool read_keys(OptionReading& r, bool from_file);
bool read_report(OptionReading& r, std::string HostOptions::*file);

const HostOption options[] = {
    {.name = "--drive",
     .value = "L=DIR[,free=BYTES]",
     .help = "drive L is the folder DIR, reporting BYTES free\n"
             "(repeat for more drives; without it, drive C is\n"
             "{})",
     .shown_default =
         [](const MachineDescription&, bool scratch_drive) {
           return std::string(scratch_drive ? "a fresh folder, removed at the end" : shown_drive_c);
         },
     .read =
         [](OptionReading& r) {
           std::optional<Drive> d = parse_drive(r.value, r.error);
           if (!d) return false;
           if (has_drive(r.o.machine.drives, d->letter)) return r.bad("drive given twice");
           r.o.machine.drives.push_back(*d);
           return true;
         }},
    {.name = "--cwd",
     .value = "L:\\PATH",
     .help = "current drive and directory at start ({})",
     .shown_default =
         [](const MachineDescription& unset, bool) {
           return std::string(1, unset.current_drive).append(":").append(unset.current_dir);
         },
     .on_page = true,
     .read =
         [](OptionReading& r) {
           r.cwd = parse_cwd(r.value, r.error);
           return r.cwd.has_value();
         }},
    {.name = "--adapter",
     .value = "NAME",
     .help = "display adapter ({}): {adapters}",
     .shown_default = [](const MachineDescription&, bool) { return std::string(default_adapter); },
     .on_page = true,
     .read =
         [](OptionReading& r) {
           std::optional<Adapter> a = adapter_by_name(r.value);
           if (!a) return r.bad("unknown adapter");
           r.o.machine.adapter = *a;
           return true;
         }},
    {.name = "--dos",
     .value = "X.Y",
     .help = "DOS version ({})",
     .shown_default =
         [](const MachineDescription& unset, bool) {
           char text[8];
           std::snprintf(text, sizeof text, "%u.%02u", unset.dos_major, unset.dos_minor);
           return std::string(text);
         },
     .on_page = true,
     .read =
         [](OptionReading& r) {
           std::size_t dot = r.value.find('.');
           std::optional<uint64_t> major = decimal(r.value.substr(0, dot), 255);
           std::optional<uint64_t> minor =
               dot == std::string_view::npos ? std::nullopt : decimal(r.value.substr(dot + 1), 255);
           if (!major || !minor) return r.bad("expected MAJOR.MINOR, each 0 to 255");
           r.o.machine.dos_major = static_cast<uint8_t>(*major);
           r.o.machine.dos_minor = static_cast<uint8_t>(*minor);
           return true;
         }},
    {.name = "--memory",
     .value = "KB",
     .help = "conventional memory ({})",
     .shown_default = [](const MachineDescription& unset,
                         bool) { return std::to_string(unset.memory_kb); },
     .on_page = true,
     .read =
         [](OptionReading& r) {
           std::optional<uint64_t> kb = decimal(r.value, 65535);
           if (!kb) return r.bad("expected KB, 0 to 65535");
           r.o.machine.memory_kb = static_cast<uint16_t>(*kb);
           return true;
         }},
    {.name = "--heap",
     .value = "BYTES",
     .help = "most heap in use at once ({})",
     .shown_default =
         [](const MachineDescription& unset, bool) {
           return unset.heap_limit ? std::to_string(*unset.heap_limit) : std::string("no limit");
         },
     .on_page = true,
     .read =
         [](OptionReading& r) {
           std::optional<uint64_t> bytes =
               decimal(r.value, std::numeric_limits<std::size_t>::max());
           if (!bytes) return r.bad("expected a number of bytes");
           r.o.machine.heap_limit = static_cast<std::size_t>(*bytes);
           return true;
         }},
    {.name = "--video-pace",
     .value = "MICROSECONDS",
     .help = "delay after each video write in the terminal,\n"
             "at most 1000000 ({})",
     .shown_default = [](const MachineDescription&,
                         bool) { return std::to_string(default_video_pace_us); },
     .on_page = true,
     .read =
         [](OptionReading& r) {
           // A second a write is slower than any display was; more would only hang the run.
           std::optional<uint64_t> us = decimal(r.value, most_video_pace_us);
           if (!us) return r.bad("expected microseconds, 0 to 1000000");
           r.o.machine.video_pace_us = static_cast<uint32_t>(*us);
           return true;
         }},

    {.name = "--keys",
     .value = "TEXT",
     .help = "run headless, typing TEXT",
     .of_the_run = true,
     .read = [](OptionReading& r) { return read_keys(r, false); }},
    {.name = "--keys-file",
     .value = "FILE",
     .help = "run headless, typing the bytes of FILE (a file\n"
             "or a pipe)",
     .of_the_run = true,
     .read = [](OptionReading& r) { return read_keys(r, true); }},
    {.name = "--screen",
     .value = "FILE",
     .help = "write the last screen as text",
     .of_the_run = true,
     .read = [](OptionReading& r) { return read_report(r, &HostOptions::screen_file); }},
    {.name = "--screen-html",
     .value = "FILE",
     .help = "write the last screen as an HTML page",
     .of_the_run = true,
     .read = [](OptionReading& r) { return read_report(r, &HostOptions::screen_html_file); }},
    {.name = "--dump",
     .value = "FILE",
     .help = "write the last screen, cursor, tones and snapshots\n"
             "as JSON",
     .of_the_run = true,
     .read = [](OptionReading& r) { return read_report(r, &HostOptions::dump_file); }},
    {.name = "--help",
     .help = "show this help",
     .of_the_run = true,
     .read =
         [](OptionReading& r) {
           r.o.help = true;
           return true;
         }},
    {.name = "--version",
     .help = "show the version",
     .of_the_run = true,
     .read =
         [](OptionReading& r) {
           r.o.version = true;
           return true;
         }},
};

// A script on the line may be long: a message about it quotes only the fault.
bool read_keys(OptionReading& r, bool from_file) {
  const auto refuse_script = [&](const std::string& why) {
    return from_file ? r.bad(why) : r.refuse(std::string(r.name) + ": " + why);
  };
  std::string why;
  std::optional<std::string> file_text;
  if (from_file) {
    file_text = read_key_file(std::string(r.value), most_key_bytes - r.script_bytes, &why);
    if (!file_text) return refuse_script(why);
  } else if (r.value.size() > most_key_bytes - r.script_bytes) {
    return refuse_script(scripts_too_long);
  }
  const std::string_view text = file_text ? std::string_view(*file_text) : r.value;
  r.script_bytes += text.size();
  std::vector<KeyEvent>& keys = r.o.keys;
  const std::size_t had = keys.size();
  if (!append_key_notation(text, keys, &why)) return refuse_script(why);
  r.snaps += static_cast<std::size_t>(
      std::count_if(keys.begin() + static_cast<std::ptrdiff_t>(had), keys.end(),
                    [](const KeyEvent& e) { return e.kind == KeyEvent::Kind::snap; }));
  if (r.snaps > most_snaps)
    return refuse_script("the key scripts of a run hold at most 1000 <snap>");
  r.o.headless = true;
  return true;
}

bool read_report(OptionReading& r, std::string HostOptions::*file) {
  if (r.value.empty()) return r.bad("needs a file name");
  if (std::optional<std::string> why = cannot_create(std::string(r.value)))
    return r.bad("cannot be written: " + *why);
  r.o.*file = r.value;
  return true;
}

// `text`'s lines, each broken at blanks within `width` columns where it can be.
std::vector<std::string> wrapped(std::string_view text, std::size_t width) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at <= text.size();) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    std::string line;
    for (std::size_t word = at; word < end;) {
      const std::size_t gap = std::min(text.find(' ', word), end);
      const std::string_view w = text.substr(word, gap - word);
      word = gap + 1;
      if (w.empty()) continue;
      if (!line.empty() && line.size() + 1 + w.size() > width) lines.push_back(std::move(line));
      line = line.empty() ? std::string(w) : line + ' ' + std::string(w);
    }
    lines.push_back(std::move(line));
    at = end + 1;
  }
  return lines;
}

void replace_first(std::string& text, std::string_view what, std::string_view with) {
  if (std::size_t at = text.find(what); at != std::string::npos)
    text.replace(at, what.size(), with);
}

// vga, vga-mono, ..., combo:XX (the VGA display code), ...
std::string adapter_list() {
  std::string list;
  for (const AdapterName& a : adapter_names()) {
    if (!list.empty()) list += ", ";
    list += a.name;
    if (!a.digits.empty()) list.append(" (").append(a.digits).append(")");
  }
  return list;
}

}  // namespace

std::span<const HostOption> host_options() { return options; }

const HostOption* find_host_option(std::string_view name) {
  for (const HostOption& o : options) {
    if (o.name == name) return &o;
  }
  return nullptr;
}

std::string host_options_help(bool scratch_drive) {
  // Where the options' texts start, and the terminal's width they keep within.
  constexpr std::size_t column = 30, width = 80;
  const MachineDescription unset;
  std::string help;
  for (const bool of_the_run : {false, true}) {
    help += of_the_run ? "\nThe run:\n" : "The machine:\n";
    for (const HostOption& o : options) {
      if (o.of_the_run != of_the_run) continue;
      std::string head = "  " + std::string(o.name);
      if (o.takes_value()) head.append(" ").append(o.value);
      std::string text(o.help);
      replace_first(text, "{}", o.shown_default ? o.shown_default(unset, scratch_drive) : "");
      replace_first(text, "{adapters}", adapter_list());
      // A head too long to leave two blanks before the text stands alone.
      help += head.size() + 2 <= column ? head + std::string(column - head.size(), ' ')
                                        : head + '\n' + std::string(column, ' ');
      const std::vector<std::string> lines = wrapped(text, width - column);
      for (std::size_t i = 0; i < lines.size(); ++i)
        help += (i ? std::string(column, ' ') : "") + lines[i] + '\n';
    }
  }
  return help + "FILE - is standard output (standard input for --keys-file).\n";
}

std::optional<HostOptions> parse_machine_options(int argc, char** argv, std::string* error,
                                                 ScratchDriveMaker scratch_drive) {
  HostOptions o;
  o.machine.drives.clear();
  o.machine.video_pace_us = default_video_pace_us;
  OptionReading reading{o, {}, {}, error, std::nullopt};
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i] ? argv[i] : "";
    if (!arg.starts_with("--")) return refuse(error, "unexpected argument " + in_quotes(arg));
    std::size_t eq = arg.find('=');
    std::string_view name = arg.substr(0, eq);
    std::optional<std::string_view> given;
    if (eq != std::string_view::npos) given = arg.substr(eq + 1);
    const HostOption* option = find_host_option(name);
    if (!option) return refuse(error, "unknown option " + in_quotes(name));
    if (!option->takes_value() && given)
      return refuse(error, std::string(name) + " takes no value");
    if (option->takes_value() && !given) {
      if (i + 1 >= argc || !argv[i + 1]) return refuse(error, std::string(name) + " needs a value");
      given = argv[++i];
    }
    reading.name = name;
    reading.value = given.value_or("");
    if (!option->read(reading)) return std::nullopt;
  }
  const std::optional<std::pair<char, std::string>>& cwd = reading.cwd;

  // Help and the version need no drive: a run is not started.
  if (o.help || o.version) return o;
  std::optional<fs::path> default_folder;
  // A program on a scratch drive keeps it when only other drives are given
  // (corvana-dialog gives a menu file's folder a drive of its own).
  if (scratch_drive && !has_drive(o.machine.drives, 'C')) {
    std::optional<fs::path> scratch = scratch_drive();
    if (!scratch) return refuse(error, "cannot make a scratch drive C in the temporary folder");
    o.machine.drives.push_back(Drive{'C', *scratch, std::nullopt});
  } else if (o.machine.drives.empty()) {
    default_folder = default_drive_folder();
    if (!default_folder)
      return refuse(error, "no --drive given and neither XDG_DATA_HOME nor HOME is set");
    o.machine.drives.push_back(Drive{'C', *default_folder, std::nullopt});
  }
  if (cwd) {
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
  if (o.headless) o.machine.video_pace_us = 0;

  if (default_folder) {
    std::error_code ec;
    fs::create_directories(*default_folder, ec);
    if (ec || !fs::is_directory(*default_folder, ec)) {
      return refuse(error,
                    "cannot create " + in_quotes(default_folder->string()) + ": " + ec.message());
    }
  }
  if (cwd) {
    for (const Drive& d : o.machine.drives) {
      if (d.letter == cwd->first && !dos_directory_exists(d, cwd->second))
        return refuse(error, "--cwd " + std::string(1, cwd->first) + ":" + cwd->second +
                                 ": no such directory on drive " + std::string(1, cwd->first));
    }
  }
  return o;
}

}  // namespace corvana::host
