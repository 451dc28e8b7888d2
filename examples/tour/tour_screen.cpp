// The tour's screen furniture: background, caption line, text at a place.
#include <cstdarg>
#include <cstdio>

#include "console/console.h"
#include "tour.h"

namespace corvana::tour {

namespace {

constexpr uint8_t caption_attr = 0x70;  // black on light grey: readable on every adapter
// Esc in a chapter goes back to the chapter menu, and every step says so.
constexpr char prompt[] = "Any key; Esc: menu";

}  // namespace

void paint_background() {
  // Light, medium and dark shade characters of code page 437.
  const uint8_t shades[] = {176, 177, 178};
  // Foreground on background: blue, green, cyan, red, magenta, brown.
  const uint8_t colours[] = {0x19, 0x2A, 0x3B, 0x4C, 0x5D, 0x6E};
  // One run per band of four cells keeps the number of video calls low.
  for (int16_t row = 0; row < caption_row; ++row) {
    for (int16_t col = 0; col < 80; col += 4) {
      int band = row / 2 + col / 4;
      vid_write_run(row, col, 4, shades[band % 3], colours[band % 6]);
    }
  }
}

answer wait_step(const char* what) {
  // One full row: the text cut to what leaves room for the prompt.
  char line[81];
  std::snprintf(line, sizeof line, " %-60.60s %s", what ? what : "", prompt);
  vid_set_cursor(caption_row, 0);
  vid_write_text_attr(line, caption_attr);
  // The full row took the hidden cursor on to the top left corner: back on
  // the caption, where a terminal a row short keeps its window at a wait.
  vid_set_cursor(caption_row, 0);

  uint8_t key = read_key();
  if (key == key_esc) return answer::quit;
  if (key == key_pgdn) return answer::skip;
  return answer::next;
}

void write_at(int16_t row, int16_t col, uint8_t attr, const char* format, ...) {
  if (row < 0 || row > caption_row || col < 0 || col > last_col) return;
  char text[81];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (n < 0) return;
  // Text past column 79 would wrap onto the next row.
  text[80 - col] = '\0';
  vid_set_cursor(row, col);
  vid_write_text_attr(text, attr);
}

}  // namespace corvana::tour
