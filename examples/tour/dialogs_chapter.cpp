// The dialogs chapter: button dialogs of one to five buttons, with and
// without a title, in each window kind, with Esc allowed and refused; a
// layout too wide for the screen and its message; and message boxes.
#include <cstdio>

#include "console/console.h"
#include "dialog/dialog.h"
#include "tour.h"
#include "screen/screen_state.h"

namespace corvana::tour {

namespace {

constexpr uint8_t caption_attr = 0x70;  // as the caption line of every step

// One sample dialog as a caller fills it.
struct sample {
  const char* title;
  int16_t kind, allow_esc, selected, top;
  uint8_t attr;
  const char* caption;  // on the caption line while the dialog waits
  const char* labels[dialog_max_buttons];
  const char* lines[6];
};

const sample samples[] = {
    {"Notice",
     0,
     0,
     1,
     5,
     0x70,
     "One button: O, Enter, Space or Esc; any other key is refused",
     {"Okay"},
     {"A dialog of one button is an acknowledgement.", "",
      "Kind 0: a single-line frame and no shadow.",
      "The title stands in the top edge, centred on the screen.",
      "Esc is taken here even with allow_esc 0: it returns 0."}},
    {"",
     1,
     1,
     1,
     5,
     0x1F,
     "Two buttons: Tab, arrows or a first letter; Enter accepts; Esc allowed",
     {"Yes", "No"},
     {"Two or more buttons: a highlight to move and accept.", "",
      "Kind 1: a single-line frame and a shadow. No title.", "Esc is allowed: it returns 0."}},
    {"File",
     2,
     0,
     3,
     4,
     0x4F,
     "Three buttons, Cancel first; Esc is refused with a tone",
     {"Save", "Skip", "Cancel"},
     {"Kind 2: no frame, a shadow.", "The highlight starts on button 3, as `selected` says.",
      "S goes to Save, then Skip, then round again.",
      "Esc is refused: one button must be chosen."}},
    {"",
     3,
     1,
     1,
     5,
     0x30,
     "Four buttons, kind 3: neither frame nor shadow",
     {"Red", "Green", "Blue", "Grey"},
     {"Kind 3: no frame and no shadow.", "Left on the first button goes to the last,",
      "Right on the last to the first."}},
    {"Five buttons",
     1,
     1,
     2,
     5,
     0x5F,
     "Five buttons, the most a dialog holds",
     {"One", "Two", "Three", "Four", "Five"},
     {"Five buttons fill the table of box columns.", "The gap between frames is at most 2."}},
};

// The label of a dialog's result, for the caption.
const char* result_name(const sample& s, int16_t result) {
  if (result == 0) return "Esc";
  if (result < 0) return "refused";
  return s.labels[result - 1] ? s.labels[result - 1] : "?";
}

// Shows one sample and then what it returned.
bool show_sample(const sample& s) {
  char labels[dialog_max_buttons][dialog_label_bytes] = {};
  char lines[6][dialog_line_bytes] = {};
  int16_t nbuttons = 0, nlines = 0;
  for (const char* label : s.labels) {
    if (label) std::snprintf(labels[nbuttons++], dialog_label_bytes, "%s", label);
  }
  for (const char* line : s.lines) {
    if (line) std::snprintf(lines[nlines++], dialog_line_bytes, "%s", line);
  }
  write_at(caption_row, 0, caption_attr, " %-78.78s ", s.caption);
  int16_t result = button_dialog(s.top, nbuttons, nlines, labels, lines, s.selected, s.attr,
                                 s.allow_esc, s.kind, s.title);
  char what[80];
  std::snprintf(what, sizeof what, "button_dialog returned %d (%s); the background is back", result,
                result_name(s, result));
  return wait_step(what) != answer::quit;
}

// A row of buttons exactly 78 columns wide with no gap would put the
// window's right edge past the screen: the dialog refuses it.
bool too_wide() {
  char labels[4][dialog_label_bytes] = {"Nineteen characters", "Nineteen characters",
                                        "Fifteen letters", "N"};
  char lines[1][dialog_line_bytes] = {"Never shown"};
  write_at(8, 10, 0x1F, " Four buttons whose row is 78 columns wide, with no gap: ");
  write_at(9, 10, 0x1F, " button_dialog writes its message at the cursor (row 11) ");
  vid_set_cursor(11, 10);
  int16_t result = button_dialog(5, 4, 1, labels, lines, 1, 0x70, 1, 1, "Too wide");
  char what[80];
  std::snprintf(what, sizeof what, "Too wide: button_dialog returned %d, no window opened", result);
  return wait_step(what) != answer::quit;
}

// One message box, and then the screen it gave back.
bool show_box(int16_t row, int16_t col, const char* text, uint8_t attr, const char* caption) {
  write_at(caption_row, 0, caption_attr, " %-78.78s ", caption);
  message_box(row, col, text, attr);
  return wait_step("message_box closed and gave back what it covered") != answer::quit;
}

bool message_boxes() {
  paint_background();
  return show_box(5, 35, "Wrong format", attr_palette[35],
                  "A refused field value: Space, Enter or Esc closes it; other keys are dropped") &&
         show_box(5, 35, "Invalid Date", attr_palette[35],
                  "The same place for a date that does not exist") &&
         show_box(10, 10, "Could not load menu from file", 0x30,
                  "A menu-store failure at row 10, column 10, attribute 30h");
}

}  // namespace

bool dialogs_chapter() {
  paint_background();
  for (const sample& s : samples) {
    if (!show_sample(s)) return false;
  }
  return too_wide() && message_boxes();
}

}  // namespace corvana::tour
