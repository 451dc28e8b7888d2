// The number text of the amount fields: commas as the user may type them
// are dropped for the conversion, and put back between groups of three
// digits for the field to show.
#include <cstring>

#include "field/field.h"

namespace corvana {

int16_t normalise_number_text(char* text, char* conv) {
  if (!text || !conv) return 1;
  constexpr std::size_t room = field_text_bytes - 1;
  const std::size_t length = strnlen(text, room);
  std::size_t at = 0;
  char sign = '\0';
  if (length > 0 && (text[0] == '+' || text[0] == '-')) sign = text[at++];

  char digits[field_text_bytes];
  std::size_t n = 0;
  for (; at < length; ++at) {
    if (text[at] != ',') digits[n++] = text[at];
  }
  digits[n] = '\0';

  std::size_t c = 0;
  if (sign) conv[c++] = sign;
  std::memcpy(conv + c, digits, n + 1);

  // A point is taken to stand before two decimals that end the text.
  const std::size_t whole = std::strchr(digits, '.') ? (n >= 3 ? n - 3 : 0) : n;
  char grouped[field_text_bytes * 2];
  std::size_t g = 0;
  if (sign) grouped[g++] = sign;
  for (std::size_t i = 0; i < n; ++i) {
    if (whole > 3 && i > 0 && i < whole && (whole - i) % 3 == 0) grouped[g++] = ',';
    grouped[g++] = digits[i];
  }
  // The commas may make the text longer than the field's text holds: the
  // rest could not be shown on the row anyway.
  if (g > room) g = room;
  std::memcpy(text, grouped, g);
  text[g] = '\0';
  return 1;
}

}  // namespace corvana
