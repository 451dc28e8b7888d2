// The host command line: which machine to emulate, and how to run it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "pc/headless_front_end.h"
#include "pc/machine.h"

namespace corvana::host {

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

// argv[0] is the program's name. Null with *error (when given) naming the
// fault when the command line is refused; nothing on the host is written then.
// Without --drive, drive C is the default folder, created on first use.
// With `scratch_drive`, a run given no --drive gets a fresh temporary folder
// as drive C (see scratch_drive.h) instead of the default folder.
std::optional<HostOptions> parse_machine_options(int argc, char** argv, std::string* error,
                                                 bool scratch_drive = false);

}  // namespace corvana::host
