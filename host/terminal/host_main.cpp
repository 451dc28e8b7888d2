#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"
#include "pc/headless_front_end.h"
#include "terminal_front_end.h"
#include "terminal_signals.h"

namespace corvana::host {

using namespace pc;
namespace {

void print_usage(const ProgramInfo& info) {
  std::printf(
      "Usage: %s [OPTION]...\n"
      "%s\n"
      "\n"
      "%s"
      "\n"
      "Keys: each character is one key press on a US keyboard; CR and LF are\n"
      "skipped; other characters of code page 437 are typed with Alt and the keypad.\n"
      "Names in angle brackets, any case: <Enter> <Esc> <Tab> <S-Tab> <BS> <Space>\n"
      "<lt> (for <), <F1>..<F10> and <S-F1> <C-F1> <A-F1>.., <Home> <End> <PgUp>\n"
      "<PgDn> <Up> <Down> <Left> <Right> <Ins> <Del>, <C-Left> <C-Right> <C-Home>\n"
      "<C-End> <C-PgUp> <C-PgDn> <C-PrtSc>, <A-a>..<A-z> <A-0>..<A-9> <A-minus>\n"
      "<A-equals>, <Alt+NNN> (decimal character), <key:XXXX> (hex BIOS word);\n"
      "<ahead> puts the next key in the keyboard buffer before the program looks,\n"
      "<snap> records the screen into the dump when the program next waits.\n"
      "The key scripts of a run hold at most 16 MiB and 1000 <snap> in all.\n"
      "\n"
      "Exit status:\n"
      "  N    the program's exit code (the installer: 0, or 230..255 for the drive)\n"
      "  1    the terminal's input ended\n"
      "  2    the command line was refused, or there is no terminal\n"
      "  3    the keys ran out before the program ended\n"
      "  4    a report (--screen, --screen-html, --dump) could not be written\n"
      "  130  interrupted\n",
      info.name, info.summary, host_options_help(info.scratch_drive).c_str());
}

// While a temporary report exists the signals that end the run wait, so
// that an ending always finds it renamed or removed.
struct EndingsWait {
  sigset_t previous{};
  EndingsWait() {
    sigset_t endings;
    sigemptyset(&endings);
    for (int sig = 1; sig < NSIG; ++sig) {
      if (ends_the_process(sig)) sigaddset(&endings, sig);
    }
    sigprocmask(SIG_BLOCK, &endings, &previous);
  }
  ~EndingsWait() { sigprocmask(SIG_SETMASK, &previous, nullptr); }
};

bool write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// The first of a program's needs that the host cannot meet, in words.
std::optional<std::string> missing_need(const ProgramArguments& given,
                                        const std::vector<int>& given_open) {
  for (const int fd : given.descriptors) {
    if (std::find(given_open.begin(), given_open.end(), fd) == given_open.end())
      return "file descriptor " + std::to_string(fd) + " is not open";
  }
  for (const std::string& file : given.files) {
    // As the machine will open it: never waiting on a pipe or a device.
    const int fd = open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat st {};
    const int error = fd < 0                ? errno
                      : fstat(fd, &st) != 0 ? errno
                      : S_ISDIR(st.st_mode) ? EISDIR
                                            : 0;
    if (fd >= 0) close(fd);
    if (error) return file + ": " + std::strerror(error);
    // A pipe, a device or a socket: said as the drive's files say it.
    if (!S_ISREG(st.st_mode)) return file + ": Not a regular file";
    if (static_cast<uint64_t>(st.st_size) > given.most_file_bytes)
      return file + ": larger than the " + std::to_string(given.most_file_bytes) +
             " bytes the program reads";
  }
  return std::nullopt;
}

// A program whose standard input or output is a script's pipe or file keeps
// it under another descriptor, and the process's terminal takes its place
// for the keys and the screen.
void use_the_terminal_in_their_place(const ProgramInfo& info, MachineDescription& machine) {
  if (!info.script_streams) return;
  const bool in = isatty(STDIN_FILENO), out = isatty(STDOUT_FILENO);
  if (in && out) return;
  const int tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (tty < 0) return;  // then the front end says that there is no terminal
  if (!in) {
    machine.standard_input = fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 20);
    dup2(tty, STDIN_FILENO);
  }
  if (!out) {
    machine.standard_output = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 20);
    dup2(tty, STDOUT_FILENO);
  }
  close(tty);
}

// The descriptors open at the start, among the 20 handles a DOS program has.
std::vector<int> open_descriptors() {
  std::vector<int> open;
  for (int fd = 0; fd < 20; ++fd) {
    if (fcntl(fd, F_GETFD) != -1) open.push_back(fd);
  }
  return open;
}

// A new file beside `file`, made by this call: nothing that was at a name
// tried (a link, a folder, a FIFO) is opened, followed or truncated; a name
// taken gives way to the next. Its descriptor, or -1 with errno set.
int create_temporary(const std::string& file, std::string* temp) {
  const std::string first = file + ".tmp" + std::to_string(getpid());
  for (int n = 0; n < 100; ++n) {
    *temp = n ? first + "." + std::to_string(n) : first;
    const int fd = open(temp->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// FILE or "-" for standard output; false, with the fault on stderr, when it
// could not be written. A file is written under a temporary name beside it
// and renamed when whole, so a report is never left half-written.
bool write_out(const ProgramInfo& info, const std::string& file, std::string_view text) {
  bool ok = false;
  struct stat st {};
  if (file == "-") {
    ok =
        std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0;
  } else if (stat(file.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    // A device or a pipe (/dev/stdout, a FIFO) is written as it is.
    const int fd = open(file.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    ok = fd >= 0 && write_all(fd, text);
    if (fd >= 0 && close(fd) != 0) ok = false;
  } else {
    // A name that is a link stays one: what it leads to is replaced whole, as
    // /dev/stdout sent to a file writes that file.
    std::string target = file;
    if (lstat(file.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
      if (char* real = realpath(file.c_str(), nullptr)) {
        target = real;
        std::free(real);
      }
    }
    const EndingsWait endings_wait;
    std::string temp;
    const int fd = create_temporary(target, &temp);
    if (fd < 0) {
      std::fprintf(stderr, "%s: cannot write %s: its temporary file %s cannot be made: %s\n",
                   info.name, file.c_str(), temp.c_str(), std::strerror(errno));
      return false;
    }
    ok = write_all(fd, text);
    if (close(fd) != 0) ok = false;
    if (ok && rename(temp.c_str(), target.c_str()) != 0) ok = false;
    const int error = errno;
    if (!ok) unlink(temp.c_str());
    errno = error;
  }
  if (!ok)
    std::fprintf(stderr, "%s: cannot write %s: %s\n", info.name, file.c_str(),
                 std::strerror(errno));
  return ok;
}

// A run without the terminal (headless, or once the terminal is given back,
// while the reports are written) stopped by a signal removes the files it was
// making and the scratch drive, then ends as that signal. (While it holds the
// terminal, the terminal front end does the same in its own handlers, after
// giving the terminal back.)
void on_headless_signal(int sig) {
  remove_unfinished_files();
  remove_scratch_drive();
  raise(sig);
}

void catch_headless_signals() { handle_endings(on_headless_signal, nullptr); }

}  // namespace

int host_main(int argc, char** argv, const ProgramInfo& info) {
  // The descriptors the program's parent left open, before the run opens any.
  // Only a program with a command line of its own is told them; the others
  // keep the machine's standard three and start without looking.
  const std::vector<int> inherited =
      info.own_command_line ? open_descriptors() : std::vector<int>{};
  // A program's own arguments are taken out first; the host reads the rest.
  ProgramArguments given;
  std::vector<char*> host_argv;
  if (info.own_command_line) {
    given = info.own_command_line(argc, argv);
    if (given.status) {
      std::fwrite(given.out.data(), 1, given.out.size(), stdout);
      std::fflush(stdout);
      std::fwrite(given.err.data(), 1, given.err.size(), stderr);
      return *given.status;
    }
    host_argv.push_back(argv[0]);
    for (std::string& arg : given.host) host_argv.push_back(arg.data());
    host_argv.push_back(nullptr);
    argc = static_cast<int>(host_argv.size()) - 1;
    argv = host_argv.data();
  }
  std::string error;
  std::optional<HostOptions> options =
      parse_machine_options(argc, argv, &error, info.scratch_drive ? make_scratch_drive : nullptr);
  if (options && info.own_command_line) options->machine.inherited_handles = inherited;
  // The machine may lack drive C, but a program's screen keeps its display
  // settings there (C:\ATTRIB.DAT): said now, rather than as a file it could
  // not write.
  const bool without_c =
      options && !options->help && !options->version &&
      std::none_of(options->machine.drives.begin(), options->machine.drives.end(),
                   [](const Drive& d) { return d.letter == 'C'; });
  if (without_c)
    error =
        "there is no drive C, which the program needs for its settings: give one with --drive "
        "C=DIR";
  if (!options || without_c) {
    std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", info.name, error.c_str(), info.name);
    return status_refused;
  }
  // A scratch drive goes when the run does, after the machine has let go of it.
  struct ScratchDriveGoes {
    ~ScratchDriveGoes() { remove_scratch_drive(); }
  } scratch_drive_goes;
  if (options->help) {
    print_usage(info);
    return 0;
  }
  if (options->version) {
    std::printf("%s %s\n", info.name, info.version);
    return 0;
  }

  if (const std::optional<std::string> missing = missing_need(given, inherited)) {
    std::fprintf(stderr, "%s: %s\n", info.name, missing->c_str());
    return given.needs_status;
  }

  std::optional<HeadlessFrontEnd> headless;
  std::optional<TerminalFrontEnd> terminal;
  if (options->headless) {
    headless.emplace(std::move(options->keys));
    catch_headless_signals();
  } else {
    use_the_terminal_in_their_place(info, options->machine);
    try {
      terminal.emplace(info.centred, given.leaves_last_screen);
    } catch (const std::runtime_error& e) {
      std::fprintf(stderr, "%s: %s\n", info.name, e.what());
      return status_refused;
    }
  }

  Machine machine(options->machine,
                  headless ? static_cast<FrontEnd&>(*headless) : static_cast<FrontEnd&>(*terminal));
  // What follows the program, however it ended: the terminal given back, the
  // lines for standard error, the reports.
  const auto after_run = [&](int status) {
    if (terminal) {
      // Giving the terminal back puts the signals' handling back as it was;
      // a signal while the reports are written must still take the scratch
      // drive.
      terminal->finish(machine);
      catch_headless_signals();
    }
    // What the program wrote to its handles (a dialog's answer), now that it
    // cannot land on the screen.
    for (const auto& [handle, bytes] : machine.handle_output)
      write_all(handle == 1 ? machine.description().standard_output : handle, bytes);
    for (const std::string& line : machine.error_lines)
      std::fprintf(stderr, "%s: %s\n", info.name, line.c_str());
    bool reported = true;
    if (!options->screen_file.empty())
      reported = write_out(info, options->screen_file, screen_text(machine)) && reported;
    if (!options->screen_html_file.empty())
      reported =
          write_out(info, options->screen_html_file, screen_html(machine, info.name)) && reported;
    if (!options->dump_file.empty()) {
      static const std::vector<Snapshot> none;
      reported = write_out(info, options->dump_file,
                           dump_json(machine, headless ? headless->snapshots : none, status)) &&
                 reported;
    }
    // A script must not read success when a report it asked for is missing.
    return reported ? status : status_report_not_written;
  };
  // The program's own exit ends the process where it is, as on DOS: no
  // unwinding of its stack through the unwind tables. Its files are closed
  // by then; the scratch drive goes here, as the guard above would take it.
  if (info.ends_process) {
    machine.on_exit = [&](int code) {
      const int status = after_run(code & 0xFF);  // DOS keeps the low byte
      remove_scratch_drive();
      std::exit(status);
    };
  }
  return after_run(run_program(machine, info));
}

}  // namespace corvana::host
