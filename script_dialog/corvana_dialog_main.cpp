// corvana-dialog: a shell script's dialogs on the emulated PC, in the
// terminal or headless. The command line is whiptail's, with the host's
// options (the machine, --keys, --screen, ...) among it.
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/host.h"
#include "script_dialog/script_dialog.h"

namespace {

using corvana::script_dialog::Parsed;

// The command line as the program reads it; the run shows its box.
Parsed parsed;

// A menu file named by the host's own path is loaded as the library loads
// one, through DOS: its folder becomes a drive of its own, a letter the
// command line leaves free, and the file is named on it. A DOS path (with
// its drive letter) is taken as it is.
void give_menu_file_a_drive(std::string& file, corvana::host::ProgramArguments& a) {
  if (file.size() >= 2 && file[1] == ':') return;
  std::string taken;
  for (std::size_t i = 0; i < a.host.size(); ++i) {
    std::string_view arg = a.host[i];
    if (arg == "--drive" && i + 1 < a.host.size()) arg = a.host[i + 1];
    if (arg.starts_with("--drive=")) arg.remove_prefix(8);
    if (arg.size() >= 2 && arg[1] == '=') taken += static_cast<char>(arg[0] & ~0x20);
  }
  char letter = 'Z';
  while (letter > 'D' && taken.find(letter) != std::string::npos) --letter;
  a.files.push_back(file);
  const std::size_t slash = file.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : file.substr(0, slash + 1);
  a.host.push_back("--drive");
  a.host.push_back(std::string(1, letter) + "=" + folder);
  file = std::string(1, letter) + ":\\" + file.substr(slash == std::string::npos ? 0 : slash + 1);
}

corvana::host::ProgramArguments take_arguments(int argc, char** argv) {
  std::vector<std::string_view> args(argv + 1, argv + argc);
  parsed = corvana::script_dialog::parse_command_line(
      std::move(args), [](std::string_view name) -> std::optional<bool> {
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
      // Refused with whiptail's status before anything is drawn: a
      // descriptor for the answer the script did not open, a text box's file
      // that cannot be read.
      a.descriptors = {parsed.command.output_fd};
      if (parsed.command.box == corvana::script_dialog::Box::textbox)
        a.files = {parsed.command.text};
      if (parsed.command.box == corvana::script_dialog::Box::menu_file)
        give_menu_file_a_drive(parsed.command.text, a);
      a.most_file_bytes = corvana::script_dialog::text_file_limit;
      a.needs_status = corvana::script_dialog::status_esc;
      // A dialog gives the terminal back as it found it; an info box stays in
      // view, for the script that shows it and then works.
      a.leaves_last_screen = parsed.command.box == corvana::script_dialog::Box::infobox;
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
  info.centred = true;
  info.script_streams = true;  // the gauge's percentages; the answer with --stdout
  return corvana::host::host_main(argc, argv, info);
}
