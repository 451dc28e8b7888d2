// corvana-dialog: the dialogs of a shell script, asked on the emulated PC.
// Its command line is whiptail's (the same boxes, options and results, and
// dialog's spellings where they differ), with the library's typed fields,
// forms, menu files, pop effects, frames and palettes besides; the host's
// own options (--keys, --screen, the machine) may stand among them.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "boxes/boxes.h"

namespace corvana::script_dialog {

enum class Box {
  none,
  msgbox,
  yesno,
  infobox,
  inputbox,
  passwordbox,
  textbox,
  menu,
  checklist,
  radiolist,
  gauge,
  integerbox,
  amountbox,
  datebox,
  form,
  menu_file,
};

// A list's item as the box takes it: the list is handed to the box as the
// command line gave it, with no copy of its thousands.
using ListItem = list_item;

struct FormField {
  std::string label;
  field_kind kind = field_kind::text;  // the boxes' kinds, named as a script names them
  int width = 0;
  std::string init;  // as the user would type it
};

// What the command line asks for. Sizes of 0 size the box to its text.
struct Command {
  Box box = Box::none;
  std::string box_option;  // as written, for messages
  std::string text;        // with "\n" read as line breaks; the file of a text box or menu file
  int height = 0, width = 0;
  int list_height = 0;  // a list's rows, or a form's
  std::optional<std::string> init;
  int percent = 0;  // a gauge's first percentage
  std::vector<ListItem> items;
  std::vector<FormField> fields;

  std::string title, backtitle;
  bool clear = false, defaultno = false, nocancel = false, noitem = false, notags = false;
  bool separate_output = false, scrolltext = false, topleft = false, fullbuttons = false;
  std::optional<std::string> default_item;
  std::string yes_label = "Yes", no_label = "No", ok_label = "Ok", cancel_label = "Cancel";
  int output_fd = 2;  // where the answer goes: standard error unless told

  // The typed-field boxes: the date format (the date box's kind), the bounds
  // and whether the answer is written in ISO form.
  field_kind date_kind = field_kind::date_mdyy;
  // The bounds as written: numbers for the number boxes, dates (in the
  // box's format or as YYYY-MM-DD) for the date box, read on the machine.
  std::optional<std::string> min, max;
  bool iso = false;
  int pop_effect = 0;  // 0..7
  bool double_frame = false;
  bool shadow = true;
  std::string palette;  // empty: the one the display takes
};

// What the command line comes to: a run of a box, the usage or version
// asked for, or a refusal with its exit status and message (no program name,
// no line end) for standard error.
struct Parsed {
  enum class Action { run, help, version, refused };
  Action action = Action::refused;
  int status = 0;
  std::string message;
  Command command;
  // The host's options met, in order, each with its value, as written.
  std::vector<std::string> host_args;
};

// Whether an option is the host's, and if so whether it takes a value.
using HostOptionLookup = std::function<std::optional<bool>(std::string_view name)>;

// The largest file a text box shows.
inline constexpr uint64_t text_file_limit = 16u << 20;

// Exit statuses, as whiptail gives them.
inline constexpr int status_ok = 0;
inline constexpr int status_cancel = 1;  // also an option it cannot take
inline constexpr int status_esc = 255;   // also a box it cannot show

// The arguments (argv without its first) are taken by value: the box's own
// are gathered in their room, so that a list of thousands is not copied.
Parsed parse_command_line(std::vector<std::string_view> args, const HostOptionLookup& host_option);

// The boxes and options, as --help shows them (lines end in "\n").
std::string usage_text();

// The program on the emulated PC: shows the box of the command set last
// (which must outlive the run), writes its answer to the handle asked for
// and ends with the box's status.
void set_command(const Command& command);
void run_dialog();

// The number of a bound or starting value: the whole text a decimal number
// (an integer for the integer box), or nothing.
std::optional<double> read_number(std::string_view text, bool whole);

}  // namespace corvana::script_dialog
