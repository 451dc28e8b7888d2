/*
 * Edits one field's text on the screen in a private buffer, which goes back to the caller only on
 * leaving without Esc. edit_line loops over drawing the text, placing the cursor and reading a
 * key, until a key sets a leave code. edit_buffer changes the characters but knows nothing of the
 * caller's pos and len, so edit_line has to keep both in step with each change.
 */
#include <algorithm>
#include <cstring>

#include "console/console.h"
#include "field/field.h"

namespace corvana {

int16_t edit_buffer(char* buf, int16_t pos, int16_t len, char ch, int16_t mode) {
  // The buffer's last byte stays its terminator, whatever pos and len say.
  constexpr int16_t last = line_buffer_bytes - 2;
  if (mode < 1 || mode > 4) {
    error_beep();
    return 1;
  }
  if (pos < 0 || pos > last) return 1;
  len = std::clamp<int16_t>(len, 0, last);
  switch (mode) {
    case 1:
      // Runs from the end down so that no character is overwritten before it has moved. Inserting
      // at 1 in "abc" moves the terminator to 4, c to 3 and b to 2, which frees 1.
      for (int16_t i = std::min<int16_t>(len + 1, last); i > pos; --i) buf[i] = buf[i - 1];
      buf[pos] = ch;
      break;
    case 2:
      for (int16_t i = pos; i < len; ++i) buf[i] = buf[i + 1];
      buf[len] = '\0';
      break;
    case 3:
      buf[pos] = '-';
      break;
    default:
      buf[pos] = ch;
      break;
  }
  return 1;
}

void print_field_text(int16_t row, int16_t col, int16_t width, const char* text) {
  char shown[line_buffer_bytes] = {};
  const auto room = std::clamp<int16_t>(width, 0, line_buffer_bytes - 1);
  if (text != nullptr) std::strncat(shown, text, static_cast<std::size_t>(room));
  print_at(row, col, shown);
}

int16_t edit_line(char* text, int16_t row, int16_t col, int16_t width, int16_t type, uint8_t attr,
                  int16_t* leave) {
  width = std::clamp<int16_t>(width, 1, max_field_width);
  char buf[line_buffer_bytes] = {};
  // The starting text may be longer than the field: up to 79 characters are kept, though only the
  // first width of them are drawn.
  if (text != nullptr) std::strncat(buf, text, line_buffer_bytes - 1);
  auto len = static_cast<int16_t>(std::strlen(buf));
  int16_t pos = 0;
  const char_class accepts = char_class_for_type(type);

  vid_write_run(row, col, width, ' ', attr);
  bool overwrite = true;
  cursor_thick();
  bool refused = false;

  // A deletion uncovers the cell under the text's last character, when that
  // character lies in the field; a longer text still covers every cell.
  auto blank_last_cell = [&] {
    if (len > width) return;
    vid_write_run(row, static_cast<int16_t>(len > 0 ? col + len - 1 : col), 1, ' ', attr);
  };

  int16_t code = 0;
  uint8_t key = 0;
  while (code == 0) {
    // A refused key is answered by the tone alone; the text did not change.
    if (refused) {
      reject_beep();
      refused = false;
    } else {
      print_field_text(row, col, width, buf);
    }
    // In a text longer than the field the cursor stops just right of it.
    vid_set_cursor(row, static_cast<int16_t>(col + std::min(pos, width)));
    key = read_key();
    if (is_function_key(key)) {
      handle_function_key(key);
      continue;
    }
    switch (key) {
      case key_backspace:
        if (pos > 0) {
          // Must come before len drops, because the cell is found from the old length: five
          // characters at column 10 blank column 14. Redrawing the shorter text would not reach
          // that cell.
          blank_last_cell();
          --pos;
          // pos has already stepped back, so this removes the character left of the cursor.
          edit_buffer(buf, pos, len, 0, 2);
          if (len > 0) --len;
        } else {
          refused = true;
        }
        break;
      case key_tab:
        code = leave_next;
        break;
      case key_enter:
      case key_up:
      case key_down:
        code = leave_enter;
        break;
      case key_esc:
        code = leave_esc;
        break;
      case key_shift_tab:
        code = leave_back;
        break;
      case key_home:
        refused = pos == 0;
        pos = 0;
        break;
      case key_left:
        refused = pos < 1;
        if (!refused) --pos;
        break;
      case key_end:
        refused = pos == len;
        pos = len;
        break;
      case key_right:
        refused = pos >= len;
        if (!refused) ++pos;
        break;
      case key_ins:
        overwrite = !overwrite;
        if (overwrite) {
          cursor_thick();
        } else {
          cursor_half_block();
        }
        break;
      case key_del:
        if (buf[pos] != '\0') {
          blank_last_cell();
          edit_buffer(buf, pos, len, 0, 2);
          if (len > 0) --len;
        } else {
          refused = true;
        }
        break;
      default:
        // A full field takes no more characters: the last cell is typed over.
        if (len >= width) {
          len = width;
          overwrite = true;
          cursor_half_block();
        }
        // After the last cell is filled the cursor stands at pos == width, outside the field. In a
        // field of 5, pos 5 becomes 4, so the next character replaces the last one.
        if (pos >= width) pos = static_cast<int16_t>(width - 1);
        if (accepts(key)) {
          edit_buffer(buf, pos, len, static_cast<char>(key), overwrite ? 4 : 1);
          if (pos < width) ++pos;
          if (len < width && !overwrite) ++len;
          // Overwriting at the end of the text lengthens it: with "12" and pos 2, a typed 3 makes
          // pos 3, and len follows from 2 to 3. Within the text len stays as it was.
          len = std::max(len, pos);
        } else {
          refused = true;
        }
        break;
    }
  }
  if (leave != nullptr) *leave = code;
  if (code != leave_esc && text != nullptr) std::memcpy(text, buf, std::strlen(buf) + 1);
  return key;
}

}  // namespace corvana
