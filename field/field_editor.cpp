#include <algorithm>

#include "console/console.h"
#include "field/field.h"
#include "screen/screen_state.h"

namespace corvana {

int16_t edit_field(int16_t row, int16_t col, int16_t width, int16_t type, uint8_t attr, double min,
                   double max, field_value* value) {
  // A number or date field tells a refused value in a message, which needs
  // the screen; without it such a field is not even drawn. A text field
  // refuses nothing and opens no window.
  const bool text_type = type == 1 || type == 2;
  if (save_buffer == nullptr && !text_type) return 0;
  cursor_guard cursor;
  // The field always lies whole on one row of the screen.
  width = std::clamp<int16_t>(width, 1, max_field_width);
  if (row < 0 || row > last_row) row = 0;
  if (col < 0 || col > last_col - width) col = 0;

  char text[field_text_bytes] = {};
  int16_t century = 0;
  if (value == nullptr || !format_field_value(text, value, type, width, &century)) return 0;
  // The caller's value changes only once a value has been accepted.
  field_value working = *value;
  int16_t leave = 0;
  int16_t key = 0;
  for (;;) {
    key = edit_line(text, row, col, width, type, attr, &leave);
    if (leave == leave_esc) break;
    if (parse_field_value(text, &working, type, min, max, &century)) break;
    text[0] = '\0';
  }
  if (leave == leave_esc) {
    // The field shows the value kept, not what was typed or left blank.
    format_field_value(text, value, type, width, &century);
  } else {
    *value = working;
  }
  // The whole field is drawn again, so no cell keeps a character of the
  // edited text that the value's own text does not cover.
  vid_write_run(row, col, width, ' ', attr);
  print_field_text(row, col, width, text);
  return key;
}

}  // namespace corvana
