// The conversions of the number and date fields (types 3..9): a value to the
// text its field shows, and the edited text back to a value, checked against
// the field's range or the calendar, with the message that tells the user
// why a value is refused.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dialog/dialog.h"
#include "field/field.h"
#include "screen/screen_state.h"

namespace corvana {

namespace {

constexpr int16_t message_row = 5, message_col = 35;
constexpr int error_attr_entry = 35;
constexpr double integer_low = -32768.0, integer_high = 32767.0;
// Larger numbers than this are refused by every field, so reading stops
// growing there rather than overflowing.
constexpr int32_t beyond_every_field = 1000000000;

// The decimal conversion of a whole number: leading blanks, an optional
// sign, then digits up to the first other character; 0 when there are none.
// *digits, when asked for, receives how many digits there were.
int32_t whole_number(const char* text, int* digits = nullptr) {
  while (*text == ' ' || (*text >= '\t' && *text <= '\r')) ++text;
  const bool negative = *text == '-';
  if (*text == '+' || *text == '-') ++text;
  int32_t n = 0;
  const char* first = text;
  for (; *text >= '0' && *text <= '9'; ++text) {
    n = static_cast<int32_t>(
        std::min<int64_t>(n * int64_t{10} + (*text - '0'), beyond_every_field));
  }
  if (digits) *digits = static_cast<int>(text - first);
  return negative ? -n : n;
}

// A date's parts are 16-bit; a number too large for them stays out of the
// calendar's range instead of wrapping back into it.
int16_t clamp_to_16_bits(int32_t n) {
  return static_cast<int16_t>(std::clamp<int32_t>(n, INT16_MIN, INT16_MAX));
}

int amount_text(char* text, std::size_t size, double number, int16_t type) {
  return std::snprintf(text, size, type == 4 ? "%-.0lf" : "%-.2lf", number);
}

void format_date(char* text, int32_t day_number, int16_t type, int16_t* century) {
  int16_t month = 1, day = 1, year = 1800;
  day_number_to_date(day_number, &month, &day, &year);
  const bool two_digit_year = type == 6 || type == 7;
  if (two_digit_year && century) *century = static_cast<int16_t>(year / 100 * 100);
  const int shown_year = two_digit_year ? year % 100 : year;
  if (type == 6 || type == 8) {
    std::snprintf(text, field_text_bytes, "%d/%d/%d", month, day, shown_year);
  } else {
    std::snprintf(text, field_text_bytes, "%d/%d", month, shown_year);
  }
}

int16_t parse_integer(const char* text, field_value* value, double min, double max) {
  const int32_t n = whole_number(text);
  // The field holds 16 bits: a number beyond them is refused whatever the
  // bounds say, and the message names the bounds the field can meet.
  if (n < std::trunc(min) || n > std::trunc(max) || n < integer_low || n > integer_high)
    return show_range_error(std::max(min, integer_low), std::min(max, integer_high), 3);
  value->integer = static_cast<int16_t>(n);
  return 1;
}

int16_t parse_amount(char* text, field_value* value, int16_t type, double min, double max) {
  // A value whose text is longer than the line editor holds comes back cut
  // to what the editor showed. Left so, it stands for the value as it was,
  // not for the shorter number those characters make.
  constexpr std::size_t held = line_buffer_bytes - 1;
  char own[field_text_bytes];
  const bool cut = strnlen(text, field_text_bytes) == held &&
                   amount_text(own, sizeof own, value->number, type) > static_cast<int>(held) &&
                   std::strncmp(text, own, held) == 0;
  char conv[field_text_bytes];
  normalise_number_text(text, conv);
  // strtod, unlike atof, answers a number too large for a double with
  // infinity, which the range test then refuses.
  const double number = cut ? value->number : std::strtod(conv, nullptr);
  if (number < min || number > max) return show_range_error(min, max, type);
  value->number = number;
  return 1;
}

int16_t refuse_date(const char* why) {
  message_box(message_row, message_col, why, attr_palette[error_attr_entry]);
  return 0;
}

int16_t parse_date(const char* text, field_value* value, int16_t type, int16_t century) {
  int16_t month = 1, day = 1, year = 1800;
  if (!split_date_text(text, type, &month, &day, &year, century))
    return refuse_date("Wrong format");
  const int32_t day_number = date_to_day_number(month, day, year);
  if (day_number == -1) return refuse_date("Invalid Date");
  value->day = day_number;
  return 1;
}

}  // namespace

int16_t split_date_text(const char* text, int16_t type, int16_t* month, int16_t* day, int16_t* year,
                        int16_t century) {
  char copy[field_text_bytes];
  const std::size_t length = text ? strnlen(text, sizeof copy - 1) : 0;
  if (length) std::memcpy(copy, text, length);
  copy[length] = '\0';

  const int parts = type == 6 || type == 8 ? 3 : 2;
  const auto slashes = std::count(copy, copy + length, '/');
  int32_t m = 1, d = 1, y = 1800;
  int year_digits = 0;
  const char* rest = copy;
  for (int piece = 0; piece < parts; ++piece) {
    const char* slash = std::strchr(rest, '/');
    // The last piece is the year.
    if (!slash) {
      y = whole_number(rest, &year_digits);
      break;
    }
    if (piece == 0) m = whole_number(rest);
    if (piece == 1) d = whole_number(rest);
    rest = slash + 1;
  }
  // A year of three digits or more is the year itself, in every type.
  if ((type == 6 || type == 7) && year_digits < 3) y += century;
  if (month) *month = clamp_to_16_bits(m);
  if (day) *day = clamp_to_16_bits(d);
  if (year) *year = clamp_to_16_bits(y);
  // A slash more than the type has parts would leave a piece unread.
  return slashes == parts - 1;
}

int16_t format_number_or_date(char* text, const field_value* value, int16_t type, int16_t width,
                              int16_t* century) {
  if (!text || !value) return 0;
  switch (type) {
    case 3:
      // Padded to three cells, or to a narrower field's width: blanks never
      // make the text longer than its field.
      std::snprintf(text, field_text_bytes, "%-*d", std::clamp<int>(width, 1, 3), value->integer);
      return 1;
    case 4:
    case 5:
      amount_text(text, field_text_bytes, value->number, type);
      return 1;
    case 6:
    case 7:
    case 8:
    case 9:
      format_date(text, value->day, type, century);
      return 1;
    default:
      return 0;
  }
}

int16_t parse_number_or_date(char* text, field_value* value, int16_t type, double min, double max,
                             const int16_t* century) {
  if (!text || !value) return 0;
  switch (type) {
    case 3:
      return parse_integer(text, value, min, max);
    case 4:
    case 5:
      return parse_amount(text, value, type, min, max);
    case 6:
    case 7:
    case 8:
    case 9:
      return parse_date(text, value, type, century ? *century : 0);
    default:
      return 0;
  }
}

}  // namespace corvana
