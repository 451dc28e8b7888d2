// Text at the cursor: the wrapping text writers, the unwrapped character
// output behind console_print, print_at, and the highlight swap.
#include <cstdarg>
#include <cstdio>

#include "console/console.h"
#include "pc/pc.h"
#include "screen/screen_state.h"

namespace corvana {

namespace {

// Writes each character (AH=09h in attr, or AH=0Ah when attr < 0) and moves
// the cursor on; the screen never scrolls, so past the bottom-right corner
// the text goes on at the top-left.
void write_text(const char* text, int attr) {
  if (!text) return;
  int16_t row = 0, col = 0;
  vid_get_cursor(&row, &col);
  for (const char* p = text; *p; ++p) {
    if (*p == '\n') {
      col = 0;
      row = row >= last_row ? 0 : static_cast<int16_t>(row + 1);
    } else {
      pc::Regs r;
      r.ah(attr >= 0 ? 0x09 : 0x0A);
      r.al(static_cast<uint8_t>(*p));
      r.bh(static_cast<uint8_t>(current_page));
      if (attr >= 0) r.bl(static_cast<uint8_t>(attr));
      r.cx = 1;
      pc::int10(r);
      if (col >= last_col) {
        col = 0;
        row = row >= last_row ? 0 : static_cast<int16_t>(row + 1);
      } else {
        ++col;
      }
    }
    vid_set_cursor(row, col);
  }
}

}  // namespace

void vid_write_text_attr(const char* text, uint8_t attr) { write_text(text, attr); }

void vid_write_text(const char* text) { write_text(text, -1); }

void vid_putc(char ch) {
  if (ch != '\n') {
    vid_write_chars_here(1, static_cast<uint8_t>(ch));
    return;
  }
  int16_t row = 0, col = 0;
  vid_get_cursor(&row, &col);
  vid_set_cursor(static_cast<int16_t>(row + 1), 0);
}

int16_t print_at(int16_t row, int16_t col, const char* text) {
  vid_set_cursor(row, col);
  vid_write_text(text);
  return 1;
}

void console_print(const char* format, ...) {
  if (!format) return;
  // Longer than the whole screen is of no use; a longer result is cut.
  char text[2048];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (n < 0) return;
  if (n >= static_cast<int>(sizeof text)) n = sizeof text - 1;
  for (int i = 0; i < n; ++i) vid_putc(text[i]);
}

uint8_t swap_attr(uint8_t attr) {
  return static_cast<uint8_t>(((attr & 0x0F) << 4) | ((attr & 0xF0) >> 4));
}

}  // namespace corvana
