// The exploding and imploding windows, and the report of a pop effect number
// that is out of range or does not match the window.
#include <initializer_list>

#include "console/console.h"
#include "pop_series.h"
#include "screen/screen_state.h"
#include "window/window.h"

namespace corvana {

namespace {

constexpr int16_t blank_style = 32;

// The rounded aspect ratio a / b, at least 1. The ratio is rounded half up by
// adding 0.5 and cutting off the fraction.
int aspect_step(int a, int b) {
  if (a < 1 || b < 1) return 1;  // a rectangle turned inside out gets no steps anyway
  int step = static_cast<int>(static_cast<double>(a) / b + 0.5);
  return step < 1 ? 1 : step;
}

}  // namespace

pop_series make_pop_series(int16_t top, int16_t left, int16_t bottom, int16_t right) {
  pop_series s{top, left, bottom, right, 0, 0, 0};
  int height = bottom - top + 1, width = right - left + 1;
  s.dy = aspect_step(height, width);
  s.dx = aspect_step(width, height);
  for (int t = top, b = bottom, l = left, r = right; b - t >= s.dy && r - l >= s.dx;
       t += s.dy, b -= s.dy, l += s.dx, r -= s.dx) {
    ++s.count;
  }
  return s;
}

int16_t explode_window(int16_t top, int16_t left, int16_t bottom, int16_t right, uint8_t attr,
                       int16_t style) {
  cursor_guard cursor(cursor_guard::position_then_kind);
  if (bottom - top + 1 < 3 || right - left + 1 < 3) {
    // Too thin to grow: the window just appears.
    vid_scroll_rect(top, left, bottom, right, attr, 0, 0);
    draw_frame(top, left, bottom, right, attr, style);
    return 1;
  }
  pop_series series = make_pop_series(top, left, bottom, right);
  // Grow the corner pieces out of the centre, then wipe them in the same order.
  for (int16_t pass_style : {style, blank_style}) {
    for (int k = series.count - 1; k >= 0; --k) {
      pop_rect r = series.inward(k);
      draw_corners(r.top, r.left, r.bottom, r.right, attr, pass_style);
    }
  }
  vid_scroll_rect(static_cast<int16_t>(top + 1), static_cast<int16_t>(left + 1),
                  static_cast<int16_t>(bottom - 1), static_cast<int16_t>(right - 1), attr, 0, 0);
  draw_frame(top, left, bottom, right, attr, style);
  return 1;
}

int16_t implode_window(int16_t top, int16_t left, int16_t bottom, int16_t right, uint8_t attr,
                       int16_t style) {
  cursor_guard cursor(cursor_guard::position_then_kind);
  pop_series series = make_pop_series(top, left, bottom, right);
  vid_scroll_rect(top, left, bottom, right, attr, 0, 0);
  draw_frame(top, left, bottom, right, attr, blank_style);
  // Shrink the corner pieces from the edges in, then wipe them the same way.
  for (int16_t pass_style : {style, blank_style}) {
    for (int k = 0; k < series.count; ++k) {
      pop_rect r = series.inward(k);
      draw_corners(r.top, r.left, r.bottom, r.right, attr, pass_style);
    }
  }
  return 1;
}

void report_bad_effect(int16_t row, int16_t col, int16_t cursor_kind) {
  print_at(last_row, 0, "** Invalid pop effect number **\n");
  set_cursor_kind(cursor_kind);
  vid_set_cursor(row, col);
}

}  // namespace corvana
