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

namespace {

// The marks of a text cut by its field: more of it lies left of the first
// cell, or right of the last.
constexpr char cut_left = '\x1B', cut_right = '\x1A';

// Writes what the field's cells show of a text of len characters from its
// character `first`, keeping the attributes on screen: a mark in the first
// cell while text lies left of it and in the last while text lies right of
// it. `more` says that the text goes on beyond its len characters. A field
// too narrow to keep the cursor off the marks shows the character under the
// cursor's cell instead of its mark.
void show_cells(int16_t row, int16_t col, int16_t width, const char* text, int16_t len, bool more,
                int16_t first, int16_t cursor) {
  const int end = len + (more ? 1 : 0);
  char shown[max_field_width + 1] = {};
  for (int n = 0; n < width && first + n < end; ++n)
    shown[n] = first + n < len ? text[first + n] : cut_right;
  if (first > 0 && cursor != 0) shown[0] = cut_left;
  if (first + width < end && cursor != width - 1) shown[width - 1] = cut_right;
  print_at(row, col, shown);
}

// The text's first character in the field's first cell, moved from `first`
// as little as it takes to keep the cursor's cell in view and, in a field of
// three cells or more, off the marks. With the cursor after the text's end
// the text's end is in view, and the cursor one cell right of the field as
// in a full field.
int16_t first_shown(int16_t first, int16_t pos, int16_t end, int16_t width) {
  const int last = std::max(0, end - width);
  const int margin = width >= 3 ? 1 : 0;
  int f = std::min<int>(first, last);
  if (f > 0 && pos < f + margin) f = std::max(0, pos - margin);
  if (f < last && pos > f + width - 1 - margin) f = std::min(last, pos - (width - 1 - margin));
  return static_cast<int16_t>(f);
}

}  // namespace

void print_field_text(int16_t row, int16_t col, int16_t width, const char* text) {
  width = std::clamp<int16_t>(width, 1, max_field_width);
  char shown[field_text_bytes] = {};
  if (text != nullptr) std::strncat(shown, text, field_text_bytes - 1);
  // The commas only group the digits: a grouped number too long for its
  // field is shown without them rather than cut into another number.
  if (static_cast<int>(std::strlen(shown)) > width)
    *std::remove(shown, shown + std::strlen(shown), ',') = '\0';
  show_cells(row, col, width, shown, static_cast<int16_t>(std::strlen(shown)), false, 0, -1);
}

int16_t edit_line(char* text, int16_t row, int16_t col, int16_t width, int16_t type, uint8_t attr,
                  int16_t* leave, int16_t start) {
  width = std::clamp<int16_t>(width, 1, max_field_width);
  char buf[line_buffer_bytes] = {};
  if (text != nullptr) std::strncat(buf, text, line_buffer_bytes - 1);
  // A text longer than the buffer goes on past what the editor holds for as
  // long as the user leaves it as it came.
  char came[line_buffer_bytes];
  std::memcpy(came, buf, sizeof came);
  const bool longer = text != nullptr && strnlen(text, line_buffer_bytes) == line_buffer_bytes;
  auto len = static_cast<int16_t>(std::strlen(buf));
  const bool after_text = (start & line_after_text) != 0;
  int16_t pos = after_text ? len : 0;
  // The text's character in the field's first cell: a text longer than the
  // field scrolls, so that what is typed shows where it goes.
  int16_t first = 0;
  const char_class accepts = char_class_for_type(type);

  vid_write_run(row, col, width, ' ', attr);
  bool overwrite = !after_text;
  if (overwrite) {
    cursor_thick();
  } else {
    cursor_half_block();
  }
  // A masked line shows a '*' for every character it holds.
  char stars[line_buffer_bytes];
  std::memset(stars, '*', sizeof stars - 1);
  stars[sizeof stars - 1] = '\0';
  const bool masked = (start & line_masked) != 0;
  bool refused = false;

  // A deletion uncovers the cell under the text's last character when the
  // text fits the field; a longer text still covers every cell.
  auto blank_last_cell = [&] {
    if (len > width) return;
    vid_write_run(row, static_cast<int16_t>(len > 0 ? col + len - 1 : col), 1, ' ', attr);
  };

  int16_t code = 0;
  uint8_t key = 0;
  while (code == 0) {
    const bool more = longer && std::memcmp(buf, came, sizeof came) == 0;
    first = first_shown(first, pos, static_cast<int16_t>(len + (more ? 1 : 0)), width);
    // A refused key is answered by the tone alone; the text did not change.
    if (refused) {
      reject_beep();
      refused = false;
    } else {
      show_cells(row, col, width, masked ? stars : buf, len, more, first,
                 static_cast<int16_t>(pos - first));
    }
    vid_set_cursor(row, static_cast<int16_t>(col + pos - first));
    key = read_key();
    if (is_function_key(key)) {
      handle_function_key(key);
      continue;
    }
    switch (key) {
      case key_backspace:
        if (pos > 0) {
          blank_last_cell();
          --pos;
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
        // A text that fills the field (or a long line's buffer) takes no
        // more characters: typed at its end, a character replaces the last.
        if (len >= ((start & line_long) != 0 ? line_buffer_bytes - 2 : width)) {
          overwrite = true;
          cursor_half_block();
          if (pos >= len) pos = static_cast<int16_t>(len - 1);
        }
        if (accepts(key)) {
          const bool capital = (start & line_upper) != 0 && key >= 'a' && key <= 'z';
          const auto typed = static_cast<char>(capital ? key - ('a' - 'A') : key);
          edit_buffer(buf, pos, len, typed, overwrite ? 4 : 1);
          ++pos;
          if (!overwrite) ++len;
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
