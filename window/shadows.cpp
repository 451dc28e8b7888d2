// Shadows right of and below a window: the usual one recolours the cells it
// falls on and keeps their characters; the blank one keeps the colours and
// blanks the characters.
#include "console/console.h"
#include "screen/screen_state.h"
#include "window/window.h"

namespace corvana {

namespace {

void shade_cell(int row, int col) {
  vid_set_cursor(row, col);
  const uint8_t ch = static_cast<uint8_t>(vid_read_cell());
  vid_set_cursor(row, col);
  vid_write_run_here(1, ch, attr_palette[0]);
}

void blank_cell(int row, int col) {
  vid_set_cursor(row, col);
  vid_write_chars_here(1, ' ');
}

}  // namespace

int16_t draw_shadow(int16_t top, int16_t left, int16_t bottom, int16_t right) {
  if (bottom == last_row && right == last_col) return 0;
  const int shadow_row = bottom + 1, shadow_col = right + 1;
  // The row takes the corner cell below and right of the window; the column
  // starts a row below the top, so the shadow seems cast down and right.
  if (shadow_row <= last_row) {
    for (int c = left + 1; c <= shadow_col && c <= last_col; ++c) shade_cell(shadow_row, c);
  }
  if (shadow_col <= last_col) {
    for (int r = top + 1; r <= bottom && r <= last_row; ++r) shade_cell(r, shadow_col);
  }
  return 1;
}

int16_t draw_blank_shadow(int16_t top, int16_t left, int16_t bottom, int16_t right) {
  const int shadow_row = bottom + 1, shadow_col = right + 1;
  if (shadow_row <= last_row) {
    for (int c = left + 1; c <= shadow_col && c <= last_col; ++c) blank_cell(shadow_row, c);
  }
  if (shadow_col <= last_col) {
    for (int r = top; r <= bottom; ++r) blank_cell(r, shadow_col);
  }
  return 1;
}

}  // namespace corvana
