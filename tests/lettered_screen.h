// What the window stack tests open windows over, and the frame they expect.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "console/console.h"

namespace corvana::testing {

// Letters only, so that no frame character or blank is there by chance, and
// attributes that differ from each cell to the next; the cursor thick at
// (7, 33).
inline void paint_letters() {
  for (int r = 0; r < 25; ++r) {
    for (int c = 0; c < 80; ++c) {
      vid_write_run(static_cast<int16_t>(r), static_cast<int16_t>(c), 1,
                    static_cast<uint8_t>('A' + (r * 7 + c) % 26),
                    static_cast<uint8_t>(0x10 + (r * 3 + c) % 0x60));
    }
  }
  vid_set_cursor(7, 33);
  cursor_thick();
}

// The frame character draw_frame puts at (r, c) of window `w` (anything with
// top, left, bottom and right) for a style: 0 blanks, 1 single and 2 double
// lines, any other the style's low byte all round.
template <typename Window>
int frame_char(const Window& w, int r, int c, int16_t style) {
  static constexpr std::array<std::array<int, 6>, 2> lines = {{
      {218, 196, 191, 179, 192, 217},  // single
      {201, 205, 187, 186, 200, 188},  // double
  }};
  int piece = -1;
  if (r == w.top) piece = c == w.left ? 0 : c == w.right ? 2 : 1;
  if (r == w.bottom) piece = c == w.left ? 4 : c == w.right ? 5 : 1;
  if (piece < 0 && (c == w.left || c == w.right)) piece = 3;
  if (piece < 0 || style == 0) return 32;
  if (style == 1 || style == 2) return lines[static_cast<std::size_t>(style - 1)][piece];
  return style & 0xFF;
}

}  // namespace corvana::testing
