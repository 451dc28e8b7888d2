// Frames: the whole frame around a window, in single line, double line or
// one character, and the corner brackets that the pop effects animate with,
// coloured to stay readable on what lies under them.
#include "console/console.h"
#include "window/window.h"

namespace corvana {

namespace {

struct frame_pieces {
  uint8_t top_left, horizontal, top_right, vertical, bottom_left, bottom_right;
};

constexpr frame_pieces single_line{218, 196, 191, 179, 192, 217};
constexpr frame_pieces double_line{201, 205, 187, 186, 200, 188};

constexpr frame_pieces all_of(uint8_t ch) { return {ch, ch, ch, ch, ch, ch}; }

// Style 0 differs between frames (blanks) and corner brackets (single
// line); any style past the two line styles names the character itself.
frame_pieces pieces_for(int16_t style, const frame_pieces& style_zero) {
  if (style == 0) return style_zero;
  if (style == 1) return single_line;
  if (style == 2) return double_line;
  return all_of(static_cast<uint8_t>(style));
}

}  // namespace

int16_t draw_frame(int16_t top, int16_t left, int16_t bottom, int16_t right, uint8_t attr,
                   int16_t style) {
  int16_t row = 0, col = 0;
  vid_get_cursor(&row, &col);
  const int16_t h = bottom - top - 1, w = right - left - 1;
  const frame_pieces p = pieces_for(style, all_of(' '));
  // Later pieces overwrite earlier ones where they meet, so a frame one row
  // high shows its bottom and one column wide its right-hand side.
  vid_write_run(top, left, 1, p.top_left, attr);
  vid_write_run(top, left + 1, w, p.horizontal, attr);
  vid_write_run(top, right, 1, p.top_right, attr);
  vid_write_column(top + 1, left, h, p.vertical, attr);
  vid_write_column(top + 1, right, h, p.vertical, attr);
  vid_write_run(bottom, left, 1, p.bottom_left, attr);
  vid_write_run(bottom, left + 1, w, p.horizontal, attr);
  vid_write_run(bottom, right, 1, p.bottom_right, attr);
  vid_set_cursor(row, col);
  return 1;
}

int16_t draw_corners(int16_t top, int16_t left, int16_t bottom, int16_t right, uint8_t attr,
                     int16_t style) {
  // Short arms keep every animation step to twelve small runs.
  int16_t w = right - left - 1, h = bottom - top - 1;
  if (w > 5) w = 5;
  if (h > 2) h = 2;
  vid_set_cursor(top, left);
  merge_corner_attr(attr);
  const frame_pieces p = pieces_for(style, single_line);
  vid_write_run(top, left, 1, p.top_left, attr);
  vid_write_run(top, left + 1, w, p.horizontal, attr);
  vid_write_column(top + 1, left, h, p.vertical, attr);
  vid_write_run(top, right, 1, p.top_right, attr);
  vid_write_run(top, right - w, w, p.horizontal, attr);
  vid_write_column(top + 1, right, h, p.vertical, attr);
  vid_write_run(bottom, left, 1, p.bottom_left, attr);
  vid_write_column(bottom - h, left, h, p.vertical, attr);
  vid_write_run(bottom, left + 1, w, p.horizontal, attr);
  vid_write_run(bottom, right, 1, p.bottom_right, attr);
  vid_write_column(bottom - h, right, h, p.vertical, attr);
  vid_write_run(bottom, right - w, w, p.horizontal, attr);
  return 1;
}

int16_t merge_corner_attr(uint8_t& attr) {
  const uint8_t under = static_cast<uint8_t>(vid_read_cell() >> 8);
  attr = static_cast<uint8_t>((under & 0xF0) | (attr & 0x0F));
  // On a light grey or white background only black stays legible.
  const uint8_t background = attr >> 4;
  if (background == 7 || background == 15) {
    attr &= 0xF0;
    return 1;
  }
  return 0;
}

}  // namespace corvana
