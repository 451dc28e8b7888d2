// Boxes: the dialogs a shell script asks its questions with, drawn by the
// library. A message, a yes/no question, a note that stays, an input line, a
// scrolling text, a menu or check or radio list, a gauge, typed number and
// date fields, a form of fields, and a menu of a menu definition file.
//
// Every box function but info_box opens its window through the window stack
// with the pop effect asked for, runs its own key loop, closes the window
// before it returns and leaves the cursor as the caller had it. The screen
// must be open (open_screen). The screen behind the boxes is the caller's:
// draw_backdrop fills it as a script's dialogs expect.
//
// Sizes: a height or width of 0 sizes the box to its text; a box never
// reaches past the screen. Texts are in the screen's code page; "\n" (the two
// characters) and a line end both break a line, and a line longer than the
// box breaks at its last blank that fits.
//
// Keys of every box: Tab and Shift-Tab go round the list or field and the
// buttons; Left, Right, Up and Down move between the buttons, stopping at
// the ends (Up and Left from the first back to the list or field); Enter
// chooses the button in focus (from a list or field: the first button);
// a button's first letter chooses it while the buttons have the focus, and
// at any time in the boxes of a text, which take no letters; Esc ends with
// answer_esc.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace corvana {

// The colours of the boxes. The palettes by name: "colour" (the default: grey
// boxes on a blue backdrop), "mono" and "shade", taken from the library's
// three palettes.
struct box_palette {
  uint8_t backdrop;   // the screen behind the boxes, and the backtitle
  uint8_t window;     // a box, its frame and text
  uint8_t title;      // the title in the top edge
  uint8_t list;       // a check or radio list's rows, an input line, a scroll bar
  uint8_t highlight;  // the item or button in focus, a check mark in focus
  uint8_t bar;        // a gauge's filled part
};
// The palette named, or null for a name that is none of the three.
const box_palette* find_box_palette(const char* name);

// What every box takes besides its own request: the title, the labels, the
// look. The defaults are those of a box nobody asked anything of.
struct box_options {
  std::string title;      // in the top edge; empty: none
  std::string backtitle;  // on the backdrop's top row (draw_backdrop)
  std::string ok_label = "Ok", cancel_label = "Cancel";
  std::string yes_label = "Yes", no_label = "No";
  bool default_no = false;    // a yes/no box starts on No
  bool no_cancel = false;     // no Cancel button (input, list, number and form boxes)
  bool scroll_text = false;   // message and yes/no: the text scrolls and takes the keys first
  bool top_left = false;      // the box at the screen's top-left corner rather than centred
  bool full_buttons = false;  // buttons framed on three rows rather than "<Ok>"
  bool no_item = false;       // lists: tags only, no items
  bool no_tags = false;       // lists: items only, the tags not shown (letters still find them)
  std::string default_item;   // lists: the tag of the item in focus at the start
  int16_t pop_effect = -1;    // 0..7, or -1 for the library's default (dialog_pop_effect)
  int16_t frame = 1;          // 1 single line, 2 double line
  bool shadow = true;
  const box_palette* palette = nullptr;  // null: "colour"
};

// How a box ended; the values are the exit statuses a script expects.
enum box_answer : int16_t {
  answer_ok = 0,       // Ok or Yes
  answer_cancel = 1,   // Cancel or No
  answer_esc = 255,    // Esc
  answer_failed = -1,  // not shown: no screen, the window stack full, or `error` says why
};

struct box_result {
  int16_t answer = answer_failed;
  int16_t key = 0;                  // the key that ended the box (console key code)
  int32_t index = -1;               // menu, radio list: the chosen item, from 0;
                                    // menu_file_box: the item's number, from 1
  std::vector<int32_t> chosen;      // check list: the items marked, in list order
  std::string text;                 // input and typed boxes: the answer as it is printed
  std::vector<std::string> fields;  // form: each field's answer, in order
  std::string error;                // answer_failed: why, in words
};

// Fills the whole screen in the backdrop's colour with the backtitle on the
// top row, so that the boxes' frames and shadows show. Not a window: it stays
// until something is drawn over it.
void draw_backdrop(const box_options& options);

// A text and an Ok button. Enter, Space or the button's letter ends it with
// answer_ok; with scroll_text the text scrolls with Up, Down, PgUp, PgDn, Home
// and End when it is longer than the box.
box_result msg_box(const box_options& options, const std::string& text, int16_t height,
                   int16_t width);

// A text and the buttons Yes and No (No in focus with default_no): Yes gives
// answer_ok, No answer_cancel.
box_result yesno_box(const box_options& options, const std::string& text, int16_t height,
                     int16_t width);

// Draws a box with the text and returns at once with answer_ok. It is drawn
// straight on the screen, not through the window stack, so that it stays in
// view after the call until the caller draws over it.
box_result info_box(const box_options& options, const std::string& text, int16_t height,
                    int16_t width);

// An input line under the text with Ok and Cancel. It starts with `init`, the
// cursor after it, and typing inserts (Ins toggles overwrite); it takes up to
// 78 characters, scrolling in its cells; with `password` every character
// shows as '*'. Down leaves the line for the buttons. The answer's text is
// the line as edited (answer_ok only).
box_result input_box(const box_options& options, const std::string& text, int16_t height,
                     int16_t width, const std::string& init, bool password = false);

// The text of a file (its bytes in the screen's code page, as read) in a box
// that scrolls, with an Ok button. Lines are kept as offsets into `bytes` and
// only the rows in view are drawn, so a text of many megabytes opens at once.
// Tabs stop every eight columns; long lines break at the box's width.
box_result text_box(const box_options& options, const std::string& bytes, int16_t height,
                    int16_t width);

// Lists: a menu (one item chosen by Enter), a check list (Space marks and
// unmarks, every marked item is the answer) and a radio list (Space picks the
// one marked item).
enum class list_kind : uint8_t { menu, check, radio };
struct list_item {
  std::string tag, item;
  bool on = false;  // check and radio lists: marked at the start
};
// The text, then list_height rows of the list with a scroll bar where it has
// more items than rows, then the buttons Ok and Cancel. Keys in the list: Up,
// Down, PgUp and PgDn (each by a whole list height), Home, End, Space, and a
// letter or digit moves to the next item whose tag starts with it. Only the
// rows in view are drawn: a key costs the same in a list of ten thousand
// items as in one of ten. list_height 0 takes the rows the box has left.
// A menu's answer is `index`, a radio list's `index` too (-1 when none is
// marked; of several items marked at the start the last), a check list's
// `chosen`. A menu's rows are in the box's colour, a check or radio list's in
// the palette's `list`.
box_result list_box(const box_options& options, list_kind kind, const std::string& text,
                    int16_t height, int16_t width, int16_t list_height,
                    const std::vector<list_item>& items);

// A gauge: the text, a bar filled to the percentage and the percentage in
// figures. `next` is called for each step until it returns false (the end of
// the input): it sets the new percentage, and may set a new text (then
// *new_text is true). Ends with answer_ok; no key is read.
struct gauge_step {
  int16_t percent = 0;
  bool new_text = false;
  std::string text;
};
box_result gauge_box(const box_options& options, const std::string& text, int16_t height,
                     int16_t width, int16_t percent, const std::function<bool(gauge_step&)>& next);

// The typed fields of the library: a whole number, an amount with two
// decimals grouped by commas, and dates in the four formats.
enum class field_kind : uint8_t {
  text,         // any printable character
  upper,        // text whose letters are made capitals
  integer,      // -32768..32767
  amount,       // two decimals, grouped
  date_mdyy,    // m/d/yy
  date_myy,     // m/yy
  date_mdyyyy,  // m/d/yyyy
  date_myyyy,   // m/yyyy
};
// The kind named as a script names it ("text", "upper", "integer", "amount",
// "m/d/yy", "m/yy", "m/d/yyyy", "m/yyyy"); false for any other name.
bool field_kind_named(const std::string& name, field_kind* kind);

// A number or date box: the library's field (edit_field) under the text, with
// Ok and Cancel. A value the field refuses, or one outside min..max, is told
// in the library's own message and the field stays, edited again from
// empty. The field starts on its first character, overwriting, as the
// library's fields do. `init` is a value as the field shows it, or a date as
// YYYY-MM-DD (a month as YYYY-MM); empty: 0, or a blank date field. The answer's text is the value
// as the field shows it, with no padding; with `iso` a date as YYYY-MM-DD (a month as YYYY-MM) and
// an amount with a point and no grouping. min and max bound numbers; for
// dates they are day numbers of the library's calendar (day 1 is 1 January
// 1800; date_bound turns a date text into one). answer_failed with `error`
// when init is not a value of the kind.
struct number_request {
  field_kind kind = field_kind::integer;
  std::string text;
  int16_t height = 0, width = 0;
  std::string init;
  double min = -1e300, max = 1e300;
  bool iso = false;
};
box_result number_box(const box_options& options, const number_request& request);

// The day number of a date text of the kind (as the field shows it, or
// YYYY-MM-DD / YYYY-MM), for number_request's min and max: false when the
// text is no date of the kind.
bool date_bound(field_kind kind, const std::string& text, double* day);

// A form: the text, then a labelled field a row, form_height rows of them in
// view, then Ok and Cancel. Tab, Shift-Tab, Up and Down move between the
// fields (Tab from the last to the buttons), each field is checked as it is
// left, as the library's field checks it; Enter on Ok ends with each field's
// answer in `fields`, in the form's order (as number_box gives it, `iso` for
// all). A field's width is clamped to what the box has room for.
struct form_field {
  std::string label;
  field_kind kind = field_kind::text;
  int16_t width = 10;
  std::string init;
};
box_result form_box(const box_options& options, const std::string& text, int16_t height,
                    int16_t width, int16_t form_height, const std::vector<form_field>& fields,
                    bool iso = false);

// The menu of a menu definition file in the library's format (a DOS path):
// its title, its items with their availability and attributes. An item not
// available is shown but cannot be chosen. The answer is the item's number,
// from 1, in `index`. A file that does not load shows the loader's messages
// as the library does, and ends with answer_failed and the reason in `error`.
// The menu is taken out of the library's menu table again before the call
// returns.
box_result menu_file_box(const box_options& options, const std::string& file_name);

}  // namespace corvana
