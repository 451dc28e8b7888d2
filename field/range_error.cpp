// The range error of the number fields: the "Error" dialog that names the
// bounds a number must lie between.
#include <algorithm>
#include <cstdio>

#include "dialog/dialog.h"
#include "field/field.h"
#include "screen/screen_state.h"

namespace corvana {

namespace {

constexpr int16_t dialog_top = 5;
constexpr uint8_t dialog_attr = 0x30;
constexpr int16_t dialog_kind = 1;  // single-line frame with a shadow
// The dialog's bottom edge, top + lines + 6 with its title, stays on the
// last row; from the top row down there is room for this many lines.
constexpr int frame_rows = 6;
constexpr int16_t most_lines = last_row - frame_rows;

// The "Error" dialog with one sentence. The text fits one line of the dialog
// unless the bounds are very large; then it goes on over as many lines as it
// needs, the dialog moving up to keep them on the screen, so the user always
// reads both bounds.
void show_error_text(const char* line) {
  char lines[most_lines][dialog_line_bytes];
  const int count = wrap_dialog_text(line, lines, most_lines);
  const char labels[1][dialog_label_bytes] = {"Okay"};
  const auto top = static_cast<int16_t>(std::min<int>(dialog_top, last_row - frame_rows - count));
  button_dialog(top, 1, static_cast<int16_t>(count), labels, lines, 1, dialog_attr, 1, dialog_kind,
                "Error");
}

}  // namespace

int16_t show_range_error(double min, double max, int16_t type) {
  const int decimals = type == 3 || type == 4 ? 0 : 2;
  // Room for both bounds written out in full, even the largest doubles.
  char line[800];
  std::snprintf(line, sizeof line, "Sorry, the number must be between %.*f and %.*f", decimals, min,
                decimals, max);
  show_error_text(line);
  return 0;
}

int16_t show_date_range_error(int32_t first_day, int32_t last_day, int16_t type) {
  char first[field_text_bytes] = {}, last[field_text_bytes] = {};
  int16_t century = 0;
  field_value v{};
  v.day = first_day;
  format_field_value(first, &v, type, max_field_width, &century);
  v.day = last_day;
  format_field_value(last, &v, type, max_field_width, &century);
  char line[2 * field_text_bytes + 40];
  std::snprintf(line, sizeof line, "Sorry, the date must be between %s and %s", first, last);
  show_error_text(line);
  return 0;
}

}  // namespace corvana
