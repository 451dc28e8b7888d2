// A dialog's title: set in the window's top edge with a blank either side,
// centred on the screen rather than on the window.
#include <cstdio>
#include <cstring>

#include "console/console.h"
#include "dialog/dialog.h"

namespace corvana {

int16_t show_centred_title(const char* title, int16_t row, int16_t width) {
  // Past 80 characters a text has no column that centres it on the screen.
  constexpr int widest = 80;
  char text[widest + 3];
  const int len = std::snprintf(text, sizeof text, " %.*s ", widest, title ? title : "");
  if (len > widest || len > width - 2) return 0;
  const auto col = static_cast<int16_t>(40 - len / 2);
  print_at(row, col, text);
  return col;
}

}  // namespace corvana
