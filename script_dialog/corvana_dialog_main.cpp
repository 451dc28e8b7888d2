// corvana-dialog: a shell script's dialogs on the emulated PC, in the
// terminal or headless. The command line is whiptail's, with the host's
// options (the machine, --keys, --screen, ...) among it.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"
#include "script_dialog/script_dialog.h"

namespace {

using corvana::script_dialog::Parsed;

// The command line as the program reads it; the run shows its box.
Parsed parsed;

corvana::host::ProgramArguments take_arguments(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  parsed = corvana::script_dialog::parse_command_line(
      args, [](std::string_view name) -> std::optional<bool> {
        const corvana::host::HostOption* o = corvana::host::find_host_option(name);
        if (!o) return std::nullopt;
        return !o->value.empty();
      });
  corvana::host::ProgramArguments a;
  switch (parsed.action) {
    case Parsed::Action::refused:
      a.status = parsed.status;
      a.err = "corvana-dialog: " + parsed.message + "\nTry 'corvana-dialog --help'.\n";
      break;
    case Parsed::Action::help:
      // The boxes and their options, then the host's usage with the machine's.
      std::fputs((corvana::script_dialog::usage_text() + "\n").c_str(), stdout);
      a.host = {"--help"};
      break;
    case Parsed::Action::version:
      a.host = {"--version"};
      break;
    case Parsed::Action::run:
      a.host = parsed.host_args;
      corvana::script_dialog::set_command(parsed.command);
      break;
  }
  return a;
}

}  // namespace

int main(int argc, char** argv) {
  corvana::host::ProgramInfo info{
      "corvana-dialog",
      CORVANA_VERSION,
      "Shows a shell script's dialogs, as whiptail does, on an emulated PC.",
      corvana::script_dialog::run_dialog,
      true,  // nothing of the user's is written: the settings file goes on a scratch drive
      true,  // the process ends with the dialog
  };
  info.own_command_line = take_arguments;
  return corvana::host::host_main(argc, argv, info);
}
