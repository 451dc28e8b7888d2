// The window stack: open_window keeps what a window will cover, prepares and
// draws it and pushes it; close_window pops the top window and gives back
// what it covered. The pop effect number picks where the covered area goes
// (heap block or save file, the save buffer alone, or the next display page)
// and whether the window explodes open and implodes shut.
#include "console/console.h"
#include "region_release.h"
#include "screen/screen_state.h"
#include "window/window.h"

namespace corvana {

namespace {

constexpr int16_t column_order = 0, row_order = 1;
constexpr int16_t last_page = 3;
constexpr uint8_t page_mode = 2, fallback_mode = 3;

enum class prepare : uint8_t { nothing, fill, clear };

// What one pop effect does. A window on the next display page (save mode 2)
// is neither saved nor repainted; the others are saved in `order` and
// repainted in the same order.
struct pop_effect {
  uint8_t save_mode;    // kept in the entry; a close names an effect of the same mode
  bool closes_any;      // the close takes off a window of any save mode
  int16_t order;        // save_region's order, and the repaint's
  bool keep;            // a copy in a heap block or save file, not the save buffer alone
  prepare window_area;  // how the window's own rectangle is made ready
  bool animate;         // explodes open and implodes shut
  bool frame;           // framed afterwards, unless the frame style is 0
  bool restore;         // close: restore_region brings the copy back
  bool repaint;         // close: the save buffer is painted back
};

// clang-format off
constexpr pop_effect pop_effects[] = {
    // save mode  any    order         keep   window area      animate frame  restore repaint
    {0,           false, column_order, true,  prepare::fill,    false, true,  true,  true},   // 0
    {1,           false, column_order, true,  prepare::fill,    false, true,  true,  true},   // 1
    {1,           false, row_order,    true,  prepare::clear,   false, true,  true,  true},   // 2
    {1,           false, row_order,    true,  prepare::clear,   true,  false, true,  true},   // 3
    {page_mode,   false, row_order,    false, prepare::clear,   true,  false, false, false},  // 4
    {1,           true,  row_order,    true,  prepare::nothing, false, false, true,  false},  // 5
    {1,           false, row_order,    false, prepare::clear,   true,  false, false, true},   // 6
    {page_mode,   false, row_order,    false, prepare::clear,   false, false, false, false},  // 7
};
// A page effect with no page left above the shown one keeps the area in
// memory and explodes like effect 3, but then frames; its save mode closes it
// as effect 3 whatever number the close names.
constexpr pop_effect page_fallback =
    {fallback_mode, false, row_order,  true,  prepare::clear,   true,  true,  false, false};
// clang-format on
constexpr uint16_t pop_effect_count = sizeof pop_effects / sizeof pop_effects[0];

// The effect a window opens with, or null for a number out of range.
const pop_effect* opening(uint16_t effect) {
  if (effect >= pop_effect_count) return nullptr;
  const bool page_left = displayed_page >= 0 && displayed_page < last_page;
  const pop_effect& fx = pop_effects[effect];
  return fx.save_mode == page_mode && !page_left ? &page_fallback : &fx;
}

// A count changed from outside the stack must still name one of its entries.
void bound_free_windows() {
  if (free_windows < 0) free_windows = 0;
  if (free_windows > window_stack_size) free_windows = window_stack_size;
}

void clear(int16_t top, int16_t left, int16_t bottom, int16_t right, uint8_t attr) {
  vid_scroll_rect(top, left, bottom, right, attr, 0, 0);
}

// Shows the next page, a copy of the shown one, and sends output there.
void flip_up(int16_t page) {
  const auto next = static_cast<int16_t>(page + 1);
  copy_page(page, next);
  vid_set_page(next);
  vid_set_page_cursor(0, 0, next);
}

// Shows the page below the window's page again and sends output there.
void flip_back() {
  vid_set_page(static_cast<int16_t>(displayed_page - 1));
  vid_set_page_cursor(0, 0, displayed_page);
}

// Puts back what a window kept in memory covered. Without a restore the
// repaint comes straight from the save buffer: right only while nothing else
// has been saved or restored since the window opened.
void paint_back(const window_entry& w, const pop_effect& fx) {
  if (fx.restore) restore_region(w.top, w.left, w.bottom, w.right);
  if (fx.animate) implode_window(w.top, w.left, w.bottom, w.right, w.attr, 1);
  if (fx.repaint) {
    (fx.order == column_order ? repaint_columns : repaint_rows)(w.top, w.left, w.bottom, w.right);
  }
}

}  // namespace

int16_t open_window(int16_t top, int16_t left, int16_t bottom, int16_t right, int16_t effect,
                    uint8_t attr, int16_t shadow, int16_t frame_style) {
  // Before open_screen or after close_screen there is no save buffer to keep
  // the covered area in: refused, nothing drawn.
  if (!save_buffer) return 0;
  // Every way out puts the position back last, on the page that is the
  // output page by then.
  const cursor_guard cursor(cursor_guard::kind_then_position);
  bound_free_windows();
  if (free_windows == 0) {
    vid_write_text("** Window stack overflow **\n");
    return 0;
  }
  // No room for a shadow against the bottom or right edge of the screen.
  if (bottom == last_row || right == last_col) shadow = 0;
  const auto outer_bottom = static_cast<int16_t>(shadow ? bottom + 1 : bottom);
  const auto outer_right = static_cast<int16_t>(shadow ? right + 1 : right);

  const pop_effect* fx = opening(static_cast<uint16_t>(effect));
  window_stack[--free_windows] = {
      top, left, outer_bottom, outer_right, fx ? fx->save_mode : uint8_t{1}, attr, nullptr};
  if (!fx) {
    // The entry stays pushed, with nothing kept; closing it with a number
    // out of range discards it.
    report_bad_effect(cursor.row, cursor.col, cursor.kind);
    reject_beep();
    return 0;
  }
  if (fx->save_mode == page_mode) {
    flip_up(displayed_page);
  } else {
    save_region(top, left, outer_bottom, outer_right, fx->order, fx->keep);
  }
  if (fx->window_area == prepare::fill) vid_fill_rect(top, left, bottom, right, attr);
  if (fx->window_area == prepare::clear) clear(top, left, bottom, right, attr);
  if (fx->animate) explode_window(top, left, bottom, right, attr, frame_style);
  if (fx->frame && frame_style) draw_frame(top, left, bottom, right, attr, frame_style);
  if (shadow) draw_shadow(top, left, bottom, right);
  return 1;
}

int16_t close_window(int16_t effect) {
  if (!save_buffer) return 0;
  const cursor_guard cursor(cursor_guard::kind_then_position);
  bound_free_windows();
  if (free_windows == window_stack_size) {
    vid_write_text("\n** window stack underflow **\n");
    return 0;
  }
  const window_entry& w = window_stack[free_windows];
  // A page window that fell back on memory closes as effect 3, whatever the
  // number named.
  const bool fell_back = w.save_mode == fallback_mode;
  const auto e = fell_back ? uint16_t{3} : static_cast<uint16_t>(effect);
  const uint16_t mode = fell_back ? pop_effects[3].save_mode : w.save_mode;
  const pop_effect* fx = e < pop_effect_count ? &pop_effects[e] : nullptr;
  if (!fx) {
    // Discarded: nothing of what it covered comes back.
    report_bad_effect(cursor.row, cursor.col, cursor.kind);
    reject_beep();
  } else if (!fx->closes_any && mode != fx->save_mode) {
    report_bad_effect(cursor.row, cursor.col, cursor.kind);
    return 0;
  } else if (mode == page_mode) {
    if (displayed_page <= 0) {
      vid_write_text("\n** Display page underflow **\n");
      return 0;
    }
    if (fx->animate) implode_window(w.top, w.left, w.bottom, w.right, w.attr, 1);
    flip_back();
  } else {
    paint_back(w, *fx);
  }
  release_region();
  ++free_windows;
  return 1;
}

}  // namespace corvana
