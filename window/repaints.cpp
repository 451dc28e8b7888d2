// Repaints of a screen rectangle from the save buffer, one for each order in
// which a rectangle is saved. Only the cells the buffer holds are painted: a
// rectangle larger than the buffer was cut when it was saved, and the cells
// past the buffer's end are left as they are on screen.
#include <cstdint>

#include "console/console.h"
#include "screen/screen_state.h"
#include "window/window.h"

namespace corvana {

namespace {

constexpr int64_t buffer_cells = save_buffer_bytes / 2;

}  // namespace

int16_t repaint_rows(int16_t top, int16_t left, int16_t bottom, int16_t right) {
  const int64_t w = int64_t{right} - left + 1;
  // Bottom row first, so the area reappears from below.
  for (int64_t k = int64_t{bottom} - top; k >= 0; --k) {
    vid_set_cursor(static_cast<int16_t>(top + k), left);
    const int64_t first = k * w;
    if (w <= 0 || first >= buffer_cells) continue;
    const int64_t count = w < buffer_cells - first ? w : buffer_cells - first;
    vid_write_from_buffer(static_cast<int16_t>(2 * first), static_cast<int16_t>(count));
  }
  return 1;
}

int16_t repaint_columns(int16_t top, int16_t left, int16_t bottom, int16_t right) {
  if (!save_buffer) return 1;
  const int64_t h = int64_t{bottom} - top + 1;
  // Cell i of a column-order save is row top + i % h of column left + i / h;
  // the bottom-right cell goes first and the top-left last.
  for (int64_t c = right; c >= left; --c) {
    const int64_t column_first = (c - left) * h;
    if (column_first >= buffer_cells) continue;
    for (int64_t r = bottom; r >= top; --r) {
      const int64_t i = column_first + (r - top);
      if (i >= buffer_cells) continue;
      vid_write_run(static_cast<int16_t>(r), static_cast<int16_t>(c), 1, save_buffer[2 * i],
                    save_buffer[2 * i + 1]);
    }
  }
  return 1;
}

}  // namespace corvana
