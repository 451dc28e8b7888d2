// The host contract: what runs a program of the emulated PC, whichever host
// runs it (the terminal, host/terminal/; the browser's page, host/page/). The
// program's description and exit statuses, the machine options of the
// command line, the run and its reports are the contract's own; the entry
// point and the scratch drive are declared here and each host defines them.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pc/headless_front_end.h"
#include "pc/machine.h"

namespace corvana::host {

// What a program with a command line of its own makes of the whole command
// line (ProgramInfo::own_command_line).
struct ProgramArguments {
  // The host's arguments among it, in the order given, each option with its
  // value (find_host_option tells them apart); argv[0] is not among them.
  std::vector<std::string> host;
  // Set: the run ends at once with this status, before anything is made or
  // drawn and with the terminal untouched, once the host has written `out`
  // to standard output and `err` to standard error, as they are (the
  // program's usage or version, or its refusal).
  std::optional<int> status;
  std::string out, err;
  // What the run will need of the host, checked before anything is drawn:
  // each descriptor open (the program writes to it as a DOS handle), each
  // file, named by the host's own path, one dos_fopen_given opens, of at
  // most `most_file_bytes`. One that is not ends the run with
  // `needs_status`, its reason on standard error.
  std::vector<int> descriptors;
  std::vector<std::string> files;
  uint64_t most_file_bytes = UINT64_MAX;
  int needs_status = 1;
  // Whether the program's last screen stays on the terminal once it is given
  // back (a DOS program's screen stays as it left it). Off: the terminal
  // shows what it showed before the run, as a script's dialog leaves it.
  bool leaves_last_screen = true;
};

struct ProgramInfo {
  const char* name;  // as the command is called
  const char* version;
  const char* summary;  // one line for --help
  void (*run)();        // the program's main, on the current machine
  // Without --drive, drive C is a fresh folder removed at the end, rather
  // than the user's own drive folder (for programs that only show things).
  bool scratch_drive = false;
  // The process ends with the program: its exit ends it on the spot, as on
  // DOS, with nothing of its stack unwound. A program's own main sets it; a
  // caller that goes on after host_main (a test) leaves it off.
  bool ends_process = false;
  // For a program that takes arguments of its own among the host's: called
  // with the whole command line before the host reads any of it; the program
  // keeps what is its own for its run. Without it, the command line is all
  // the host's. The terminal host calls it; the page, whose address holds
  // only machine options, does not.
  ProgramArguments (*own_command_line)(int argc, char** argv) = nullptr;
  // On a terminal larger than the screen, the screen shows in its middle,
  // as a dialog is centred; otherwise at the terminal's top left corner.
  bool centred = false;
  // The program's standard input and output are a script's (DOS handles 0
  // and 1, which it reads and writes itself): where either is no terminal,
  // the terminal host reads the keys, or draws, on the process's terminal
  // (/dev/tty) in its place, as a dialog fed by a pipe or read by one does.
  bool script_streams = false;
};

// Exit statuses besides the program's own exit code.
inline constexpr int status_input_ended = 1;
inline constexpr int status_refused = 2;
inline constexpr int status_keys_ran_out = 3;
inline constexpr int status_report_not_written = 4;  // --screen, --screen-html or --dump

// The entry point of a program: the command line, the front end, the run and
// its exit status, the reports. Each host defines it.
int host_main(int argc, char** argv, const ProgramInfo& info);

// What a front end that shows the screen to a person keeps between its
// pictures: the video time it owes, and what it last drew of the screen
// besides the cells, with whether a cell changed since.
class ShownScreen {
 public:
  // A screen shows at most about sixty pictures a second: the paced video
  // writes of one such frame are drawn together, then their time is slept.
  static constexpr uint64_t frame_us = 1000000 / 60;

  // Owes the time of a paced video write: whether a whole frame is owed now.
  bool owe_video_time(uint64_t us) {
    owed_us_ += us;
    return owed_us_ >= frame_us;
  }
  // The video time owed, now slept or let go.
  uint64_t take_owed_time() { return std::exchange(owed_us_, 0); }

  // A cell changed, or the front end may have lost what it showed.
  void changed() { dirty_ = true; }
  // Whether a picture of `m` is due, `anyway` or because a cell changed or
  // the cursor, its shape, the page on view or the mode differs from the
  // last one drawn; when it is, `m`'s is taken as drawn.
  bool picture_due(const pc::Machine& m, bool anyway = false) {
    const pc::Cursor& c = m.cursor[m.active_page % pc::page_count];
    const Shown now{m.active_page, c.row, c.col, m.cursor_start, m.cursor_end, m.mode};
    if (!dirty_ && !anyway && now == shown_) return false;
    dirty_ = false;
    shown_ = now;
    return true;
  }

 private:
  struct Shown {
    uint8_t page, row, col, start, end, mode;
    bool operator==(const Shown&) const = default;
  };
  uint64_t owed_us_ = 0;
  bool dirty_ = true;
  Shown shown_{};
};

// The machine options of the command line: which machine to emulate, and how
// to run it.

// The terminal's delay after each BIOS video write (see the machine's).
inline constexpr uint32_t default_video_pace_us = pc::terminal_video_pace_us;
// The most --video-pace takes: a second a write.
inline constexpr uint32_t most_video_pace_us = 1000000;

struct HostOptions {
  pc::MachineDescription machine;
  bool headless = false;           // --keys or --keys-file was given
  std::vector<pc::KeyEvent> keys;  // the script of a headless run
  // Reports; empty: not written; "-": standard output.
  std::string screen_file, screen_html_file, dump_file;
  bool help = false, version = false;
};

// What a host option reads its value into, while the command line is parsed.
struct OptionReading;

// One option of the host's command line: what --help and the page say of it
// and how it is read. Every option is one row of host_options().
struct HostOption {
  std::string_view name;        // with its dashes: "--drive"
  std::string_view value = {};  // its value as --help names it; empty: it takes none
  // Its lines in --help, each wrapped within the help's 80 columns: "{}"
  // stands for the default, "{adapters}" for the adapters' names.
  std::string_view help;
  // What holds without it, as --help names it (for some, a value that could
  // be given), from the machine as it is unless told otherwise; null: nothing
  // said.
  std::string (*shown_default)(const pc::MachineDescription& unset, bool scratch_drive) = nullptr;
  bool of_the_run = false;  // in --help under "The run:" rather than "The machine:"
  bool on_page = false;     // the page takes it in its address
  // Takes the value given (empty for an option that takes none); false when
  // it is refused, the reading's error saying why.
  bool (*read)(OptionReading&) = nullptr;

  bool takes_value() const { return !value.empty(); }
};

// Every option of the host's, in the order --help lists them.
std::span<const HostOption> host_options();

// The host's option of this name ("--keys"), or null: a program with options
// of its own tells the host's apart by it, and whether one takes a value.
const HostOption* find_host_option(std::string_view name);

// The options' part of --help: "The machine:" and "The run:", each option with
// its value and what it does, within 80 columns.
std::string host_options_help(bool scratch_drive);

// argv[0] is the program's name. Null with *error (when given) naming the
// fault when the command line is refused; nothing on the host is written then.
// Without --drive, drive C is the default folder, created on first use.
// Given `scratch_drive` (the host's make_scratch_drive), a run given no drive C
// gets a scratch drive as drive C instead of the default folder.
using ScratchDriveMaker = std::optional<std::filesystem::path> (*)();
std::optional<HostOptions> parse_machine_options(int argc, char** argv, std::string* error,
                                                 ScratchDriveMaker scratch_drive = nullptr);

// A drive C of a run's own, removed when the run ends, however it ends: in
// the terminal a fresh temporary folder, in the page a folder in memory. Each
// host defines them.

// Makes the folder; nullopt when none can be made.
std::optional<std::filesystem::path> make_scratch_drive();

// Removes the folder and all in it. Async-signal-safe: the fatal-signal
// handlers call it too. Does nothing when there is none, or it is gone.
void remove_scratch_drive();

// The run and what it leaves behind for --screen, --screen-html and --dump:
// the screen as text, the screen as a web page, and the whole visible state
// of the machine as JSON.

// Runs the program on `m`, made current for the run, and gives the exit
// status of how it ended: its exit code's low byte (0 when it returned),
// status_keys_ran_out (said on standard error) or status_input_ended.
int run_program(pc::Machine& m, const ProgramInfo& info);

// The displayed page: 25 lines of 80 characters, UTF-8, each ending in \n.
std::string screen_text(const pc::Machine& m);

// The displayed page as one self-contained HTML page titled `title`: 25 rows
// of 80 cells in the PC's colours (in mode 7 as a monochrome monitor shows
// them), blinking cells blinking, and the cursor unless it is hidden.
std::string screen_html(const pc::Machine& m, std::string_view title);

// A JSON object: screen, attrs, cursor, page, mode, tones, snapshots, status.
std::string dump_json(const pc::Machine& m, const std::vector<pc::Snapshot>& snapshots, int status);

}  // namespace corvana::host
