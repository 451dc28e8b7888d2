/*
 * Decides which typed characters a field type admits. The line editor picks one predicate by type
 * through char_class_for_type and asks it about keys that are not editing keys. Each judges a
 * single key without its position, so "1-2" passes the integer class, and the sense of the whole
 * text is left to the conversions.
 */
#include "field/field.h"

namespace corvana {

namespace {
// ASCII only: key codes from 128 up are extended keys, never letters.
bool is_digit(int16_t key) { return key >= '0' && key <= '9'; }
bool is_letter(int16_t key) { return (key >= 'A' && key <= 'Z') || (key >= 'a' && key <= 'z'); }
bool is_one_of(int16_t key, const char* set) {
  // The loop ends at the set's terminator, so key 0 matches nothing.
  for (; *set; ++set) {
    if (key == *set) return true;
  }
  return false;
}
}  // namespace

int16_t is_text_char(int16_t key) { return key >= ' ' && key <= '}'; }

int16_t is_path_char(int16_t key) {
  return is_letter(key) || is_digit(key) || is_one_of(key, "\\_*?:.");
}

int16_t is_integer_char(int16_t key) { return is_digit(key) || key == '+' || key == '-'; }

int16_t is_amount_char(int16_t key) { return is_integer_char(key) || key == ','; }

int16_t is_decimal_char(int16_t key) { return is_amount_char(key) || key == '.'; }

int16_t is_date_char(int16_t key) { return is_digit(key) || key == '/'; }

char_class char_class_for_type(int16_t type) {
  switch (type) {
    case 1:
      return is_text_char;
    case 2:
      return is_path_char;
    case 3:
      return is_integer_char;
    case 4:
      return is_amount_char;
    case 5:
      return is_decimal_char;
    default:
      return is_date_char;
  }
}

}  // namespace corvana
