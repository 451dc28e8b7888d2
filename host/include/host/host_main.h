// The host entry point of a program on the emulated PC: the command line,
// the front end, the run and its exit status, the screen and dump files.
#pragma once

namespace corvana::host {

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
};

// Exit statuses besides the program's own exit code.
inline constexpr int status_input_ended = 1;
inline constexpr int status_refused = 2;
inline constexpr int status_keys_ran_out = 3;
inline constexpr int status_report_not_written = 4;  // --screen, --screen-html or --dump

int host_main(int argc, char** argv, const ProgramInfo& info);

}  // namespace corvana::host
