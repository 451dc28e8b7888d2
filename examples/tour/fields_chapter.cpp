// The fields chapter: a form with one field of each number and date type,
// each with its range, and beside each field the value as the field stores
// it. Tab and Shift-Tab move between the fields; a refused value is
// explained and its field starts again empty; Esc leaves the form.
#include <cstdio>

#include "console/console.h"
#include "field/field.h"
#include "tour.h"
#include "window/window.h"

namespace corvana::tour {

namespace {

constexpr uint8_t form_attr = 0x1F;   // bright white on blue
constexpr uint8_t field_attr = 0x70;  // black on light grey
constexpr uint8_t caption_attr = 0x70;
constexpr int16_t form_top = 1, form_left = 1, form_bottom = 22, form_right = 78;
constexpr int16_t label_col = 3, range_col = 19, field_col = 44, stored_col = 57;
constexpr int16_t field_width = 12, stored_width = 21;
constexpr int16_t first_field_row = 7;

struct form_field {
  int16_t type;
  const char* label;
  const char* range;  // as the form names it; dates take every day of their years
  double min, max;
  field_value value;
};

int16_t row_of(int i) { return static_cast<int16_t>(first_field_row + 2 * i); }

// What the field holds: the integer, the double, or the day number with
// the date it stands for.
void show_stored(const form_field& f, int16_t row) {
  char text[40];
  if (f.type == 3) {
    std::snprintf(text, sizeof text, "%d", f.value.integer);
  } else if (f.type <= 5) {
    std::snprintf(text, sizeof text, "%.15g", f.value.number);
  } else {
    int16_t month = 0, day = 0, year = 0;
    day_number_to_date(f.value.day, &month, &day, &year);
    std::snprintf(text, sizeof text, "%ld (%d/%d/%d)", static_cast<long>(f.value.day), month, day,
                  year);
  }
  write_at(row, stored_col, form_attr, "%-*.*s", stored_width, stored_width, text);
}

// A field not being edited shows its value's text as the field would.
void show_field(const form_field& f, int16_t row) {
  char text[field_text_bytes];
  int16_t century = 0;
  format_field_value(text, &f.value, f.type, field_width, &century);
  vid_write_run(row, field_col, field_width, ' ', field_attr);
  print_field_text(row, field_col, field_width, text);
}

}  // namespace

bool fields_chapter() {
  form_field fields[] = {
      {3, "3 integer", "-500 to 500", -500, 500, {}},
      {4, "4 whole amount", "0 to 9,999,999", 0, 9999999, {}},
      {5, "5 amount, cents", "-99,999.99 to 99,999.99", -99999.99, 99999.99, {}},
      {6, "6 date m/d/yy", "1800 to 9999", 0, 0, {}},
      {7, "7 month m/yy", "1800 to 9999", 0, 0, {}},
      {8, "8 date m/d/yyyy", "1800 to 9999", 0, 0, {}},
      {9, "9 month m/yyyy", "1800 to 9999", 0, 0, {}},
  };
  fields[0].value.integer = 5;
  fields[1].value.number = 1234567;
  fields[2].value.number = -1234.5;
  fields[3].value.day = date_to_day_number(3, 4, 1905);
  fields[4].value.day = date_to_day_number(3, 15, 1990);  // shown as its month
  fields[5].value.day = date_to_day_number(3, 4, 1905);
  fields[6].value.day = date_to_day_number(1, 1, 2000);
  constexpr int count = sizeof fields / sizeof fields[0];

  paint_background();
  open_window(form_top, form_left, form_bottom, form_right, 3, form_attr, 1, 1);
  write_at(2, label_col, form_attr, "Fields: one of each number and date type");
  write_at(3, label_col, form_attr,
           "Tab, Enter or Down: next field. Shift-Tab or Up: previous. Esc: leave.");
  write_at(5, label_col, form_attr, "Type");
  write_at(5, range_col, form_attr, "Range");
  write_at(5, field_col, form_attr, "Field");
  write_at(5, stored_col, form_attr, "Stored");
  for (int i = 0; i < count; ++i) {
    write_at(row_of(i), label_col, form_attr, "%s", fields[i].label);
    write_at(row_of(i), range_col, form_attr, "%s", fields[i].range);
    show_field(fields[i], row_of(i));
    show_stored(fields[i], row_of(i));
  }
  write_at(20, label_col, form_attr, "Amounts take commas as typed and show them in groups of");
  write_at(21, label_col, form_attr,
           "three; a two-digit year takes the century of the date shown.");
  write_at(caption_row, 0, caption_attr, " %-78s ",
           "Fields: Tab and Shift-Tab move between the fields; Esc leaves the form");

  for (int i = 0;;) {
    form_field& f = fields[i];
    const int16_t key =
        edit_field(row_of(i), field_col, field_width, f.type, field_attr, f.min, f.max, &f.value);
    show_stored(f, row_of(i));
    if (key == key_esc || key == 0) break;
    const bool back = key == key_shift_tab || key == key_up;
    i = (i + (back ? count - 1 : 1)) % count;
  }
  close_window(3);
  return true;
}

}  // namespace corvana::tour
