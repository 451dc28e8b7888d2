#include <cerrno>
#include <cstdio>
#include <initializer_list>

#include "console/console.h"
#include "dialog/dialog.h"
#include "pc/pc.h"
#include "screen/screen_setup.h"
#include "screen/screen_state.h"
#include "screen/whole_files.h"

namespace corvana {

namespace {

// The dialogs take their labels and lines in fixed slots, filled from the
// first; a text is cut to its slot and texts beyond the last slot are left out.
template <std::size_t M, std::size_t N>
void fill_slots(char (&slots)[M][N], std::initializer_list<const char*> texts) {
  std::size_t i = 0;
  for (const char* text : texts) {
    if (i < M) std::snprintf(slots[i++], N, "%s", text);
  }
}

[[noreturn]] void cannot_write(const char* name) {
  pc::report_write_failure(name);
  error_beep();
  pc::dos_exit(0);
}

}  // namespace

int16_t ask_display_question() {
  cursor_guard cursor(cursor_guard::position_then_kind);
  vid_set_mode(3);
  hide_cursor();  // the mode set shows the cursor again

  constexpr uint8_t dialog_attr = 0x70;
  char labels[3][dialog_label_bytes];
  char lines[7][dialog_line_bytes];
  fill_slots(labels, {"Okay"});
  fill_slots(lines, {" The following question will help determine the type",
                     " of display and adapter card installed in your computer."});
  button_dialog(9, 1, 2, labels, lines, 1, dialog_attr, 0, 0, "");

  // Red, magenta, light green and yellow on black, on row 6 above the
  // second dialog, whose top edge is row 8.
  vid_set_cursor(6, 25);
  vid_write_text_attr("CLOUD  ", 0x04);
  vid_write_text_attr("JEWEL  ", 0x05);
  vid_write_text_attr("PINA  ", 0x0A);
  vid_write_text_attr("COLADA  ", 0x0E);

  fill_slots(labels, {"Illegible", "Same", "Different"});
  fill_slots(lines, {"Do the words above appear: ", "", "ILLEGIBLE, fuzzy or broken up ?",
                     "SAME, in shades of the same color.", "DIFFERENT, in different colors ?", "",
                     "For LCD monitors select ILLEGIBLE."});
  // Esc is refused: one of the three must be chosen.
  const int16_t answer = button_dialog(8, 3, 7, labels, lines, 1, dialog_attr, 0, 0, "");
  vid_scroll_rect(6, 0, 6, last_col, 0x07, 0, 0);
  if (answer < 1) return 0;   // no dialog could be shown: no one answered
  if (answer == 3) return 1;  // different colours: a colour display
  if (answer == 1) return 2;  // illegible: treated as monochrome
  return 3;                   // shades of one colour
}

int16_t detect_display() {
  char name[80];
  std::snprintf(name, sizeof name, "%sattrib.dat", settings_dir);

  int stored_type = 0, question_asked = 0, type_fixed = 0;
  display_type = 0;
  bool missing = false;
  if (std::FILE* f = pc::dos_fopen(name, "rt")) {
    // Three numbers need no more than this: a larger file is not read on.
    pc::dos_read_limit(f, 4096);
    if (std::fscanf(f, "%d %d %d", &stored_type, &question_asked, &type_fixed) < 3) {
      stored_type = question_asked = type_fixed = 0;
    }
    std::fclose(f);
  } else {
    missing = errno == ENOENT;
  }
  display_type = static_cast<int16_t>(stored_type);
  if (type_fixed != 0) return display_type;

  // A file that cannot be replaced ends the run before anything is asked, as
  // one that cannot be opened for writing does. A new file is begun here, and
  // written whole after the question: a run stopped at the question leaves
  // the old settings. Where no new file can be made the run goes on without
  // one, as it does when the file cannot be written at the end: the settings
  // are an answer remembered, not a need of this run.
  if (!missing && can_write_whole_file(name) == 0) cannot_write(name);
  char temp[whole_file_name_bytes];
  std::FILE* fresh = missing ? begin_new_whole_file(name, "wt", temp) : nullptr;

  bool answered = true;
  int16_t found = probe_vga();
  if (found == -1) {
    found = probe_ega();
    if (found == 0) {
      if (vid_get_mode() == 7) {
        found = probe_hercules();
      } else if (question_asked == 0) {
        found = ask_display_question();
        answered = found != 0;
        if (answered)
          question_asked = 1;
        else
          found = display_type;
      } else {
        found = display_type;
      }
    }
  }
  display_type = found;

  char settings[40];
  const int n =
      std::snprintf(settings, sizeof settings, "%d %d %d", display_type, question_asked, 0);
  const auto bytes = static_cast<std::size_t>(n);
  if (!answered) {
    // Nothing is kept of an answer no one gave.
    if (fresh) {
      std::fclose(fresh);
      pc::dos_remove(temp);
    }
  } else if (fresh) {
    finish_whole_file(fresh, temp, name, std::fwrite(settings, 1, bytes, fresh) == bytes);
  } else if (!missing) {
    write_whole_file(name, "wt", settings, bytes, true);
  }
  return display_type;
}

}  // namespace corvana
