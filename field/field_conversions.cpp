#include <cstring>

#include "field/field.h"

namespace corvana {

namespace {

// The text types show the caller's text cut to the field.
void format_text(char* text, const field_value* value, int16_t width) {
  // A width of 100 or more gives 99, leaving a byte for the terminator.
  const int16_t room = width < 0 ? 0 : width < field_text_bytes ? width : field_text_bytes - 1;
  text[0] = '\0';
  if (value->text != nullptr) std::strncat(text, value->text, static_cast<std::size_t>(room));
}

// Every text is accepted; the caller's buffer takes it as edited.
void parse_text(const char* text, const field_value* value) {
  if (value->text == nullptr) return;
  const std::size_t length = strnlen(text, field_text_bytes - 1);
  std::memcpy(value->text, text, length);
  value->text[length] = '\0';
}

bool is_text_type(int16_t type) { return type == 1 || type == 2; }

}  // namespace

int16_t format_field_value(char* text, const field_value* value, int16_t type, int16_t width,
                           int16_t* century) {
  *century = 0;
  if (type < 1 || type > 9) return 0;
  if (!is_text_type(type)) return format_number_or_date(text, value, type, width, century);
  format_text(text, value, width);
  return 1;
}

int16_t parse_field_value(char* text, field_value* value, int16_t type, double min, double max,
                          const int16_t* century) {
  if (type < 1 || type > 9) return 0;
  if (!is_text_type(type)) return parse_number_or_date(text, value, type, min, max, century);
  parse_text(text, value);
  return 1;
}

}  // namespace corvana
