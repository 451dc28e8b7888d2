// The gauge: a text over a bar filled to a percentage, the percentage in
// figures on the bar, each step drawn as the caller's next step comes.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "box_frame.h"
#include "console/console.h"
#include "screen/screen_state.h"

namespace corvana {

using namespace box_parts;

box_result gauge_box(const box_options& options, const std::string& text, int16_t height,
                     int16_t width, int16_t percent, const std::function<bool(gauge_step&)>& next) {
  if (!save_buffer) return failed("the screen is not open");
  const cursor_guard cursor(cursor_guard::kind_then_position);
  std::string shown = text;
  std::vector<text_line> lines = box_text_lines(shown, width);
  // Sized to its text: two blank rows between the text and the bar, one
  // below it.
  const int w = width > 0 ? width : std::max(widest(shown, lines) + 8, 12);
  const int h = height > 0 ? height : static_cast<int>(lines.size()) + 6;
  const box_rect rect = place_box(options, h, w, 6);
  const box_window window(options, rect);
  if (!window.is_open()) return failed("the window stack is full");
  const box_palette& p = palette_of(options);

  // The bar on the third row from the bottom, two columns in from each side;
  // the text in the rows above it.
  const auto bar_row = s16(rect.bottom - 2);
  const auto bar_col = s16(rect.left + 3);
  const int bar_width = std::max(1, rect.width() - 6);
  const int text_rows = std::max(0, bar_row - rect.top - 2);
  auto draw_text_rows = [&] {
    lines = break_lines(shown, rect.width() - 4, true);
    for (int r = 0; r < text_rows; ++r) {
      const auto row = s16(rect.top + 1 + r);
      if (static_cast<std::size_t>(r) < lines.size()) {
        draw_line(row, s16(rect.left + 2), rect.width() - 4, shown,
                  lines[static_cast<std::size_t>(r)], p.window);
      } else {
        vid_write_run(row, s16(rect.left + 2), s16(rect.width() - 4), ' ', p.window);
      }
    }
  };
  auto draw_bar = [&](int pct) {
    pct = std::clamp(pct, 0, 100);
    const int filled = bar_width * pct / 100;
    char figures[8];
    std::snprintf(figures, sizeof figures, "%d%%", pct);
    const int len = static_cast<int>(std::strlen(figures));
    const int at = (bar_width - len) / 2;
    for (int c = 0; c < bar_width; ++c) {
      const uint8_t ch = c >= at && c < at + len ? static_cast<uint8_t>(figures[c - at]) : ' ';
      vid_write_run(bar_row, s16(bar_col + c), 1, ch, c < filled ? p.bar : p.list);
    }
  };
  draw_text_rows();
  draw_bar(percent);
  gauge_step step;
  step.percent = percent;
  while (next(step)) {
    if (step.new_text) {
      shown = step.text;
      draw_text_rows();
      step.new_text = false;
    }
    draw_bar(step.percent);
  }
  box_result r;
  r.answer = answer_ok;
  return r;
}

}  // namespace corvana
