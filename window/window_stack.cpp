// The window stack: open_window keeps what a window will cover, prepares and
// draws it and pushes it; close_window pops the top window and gives back
// what it covered. The pop effect number picks where the covered area goes
// (heap block or save file, the save buffer alone, or the next display page)
// and whether the window explodes open and implodes shut.
#include "console/console.h"
#include "screen/screen_state.h"
#include "region_release.h"
#include "window/window.h"

namespace corvana {

namespace {

constexpr int16_t column_order = 0, row_order = 1;
constexpr int16_t last_page = 3;

// The cursor as the caller had it; every way out puts it back, on the page
// that is the output page by then.
struct caller_cursor {
  int16_t row = 0, col = 0, kind = 0;
  caller_cursor() {
    vid_get_cursor(&row, &col);
    kind = get_cursor_kind();
    hide_cursor();
  }
  int16_t leave(int16_t result) const {
    set_cursor_kind(kind);
    vid_set_cursor(row, col);
    return result;
  }
};

// A count changed from outside the stack must still name one of its entries.
void bound_free_windows() {
  if (free_windows < 0) free_windows = 0;
  if (free_windows > window_stack_size) free_windows = window_stack_size;
}

void clear(int16_t top, int16_t left, int16_t bottom, int16_t right, uint8_t attr) {
  vid_scroll_rect(top, left, bottom, right, attr, 0, 0);
}

// Where an effect keeps the covered area; the page effects' fallback on
// memory (3) is set once it is taken.
uint16_t save_mode_of(uint16_t effect) {
  if (effect == 0) return 0;
  return effect == 4 || effect == 7 ? 2 : 1;
}

// Shows the page below the window's page again and sends output there.
void flip_back() {
  vid_set_page(static_cast<int16_t>(displayed_page - 1));
  vid_set_page_cursor(0, 0, displayed_page);
}

}  // namespace

int16_t open_window(int16_t top, int16_t left, int16_t bottom, int16_t right, int16_t effect,
                    uint8_t attr, int16_t shadow, int16_t frame_style) {
  // Before open_screen or after close_screen there is no save buffer to keep
  // the covered area in: refused, nothing drawn.
  if (!save_buffer) return 0;
  caller_cursor cursor;
  bound_free_windows();
  if (free_windows == 0) {
    vid_write_text("** Window stack overflow **\n");
    return cursor.leave(0);
  }
  // No room for a shadow against the bottom or right edge of the screen.
  if (bottom == 24 || right == 79) shadow = 0;
  const auto outer_bottom = static_cast<int16_t>(shadow ? bottom + 1 : bottom);
  const auto outer_right = static_cast<int16_t>(shadow ? right + 1 : right);

  const auto e = static_cast<uint16_t>(effect);
  --free_windows;
  window_entry& entry = window_stack[free_windows];
  entry = {top, left, outer_bottom, outer_right, save_mode_of(e), attr, nullptr};

  switch (e) {
    case 0:
    case 1:
      save_region(top, left, outer_bottom, outer_right, column_order, 1);
      vid_fill_rect(top, left, bottom, right, attr);
      if (frame_style) draw_frame(top, left, bottom, right, attr, frame_style);
      break;
    case 2:
      save_region(top, left, outer_bottom, outer_right, row_order, 1);
      clear(top, left, bottom, right, attr);
      if (frame_style) draw_frame(top, left, bottom, right, attr, frame_style);
      break;
    case 3:
    case 6:
      // Effect 6 leaves the covered area in the save buffer alone.
      save_region(top, left, outer_bottom, outer_right, row_order, e == 3);
      clear(top, left, bottom, right, attr);
      explode_window(top, left, bottom, right, attr, frame_style);
      break;
    case 4:
    case 7: {
      const int16_t page = displayed_page;
      if (page < 0 || page >= last_page) {
        // No page left above this one: keep the area in memory instead.
        save_region(top, left, outer_bottom, outer_right, row_order, 1);
        clear(top, left, bottom, right, attr);
        explode_window(top, left, bottom, right, attr, frame_style);
        entry.save_mode = 3;
        if (frame_style) draw_frame(top, left, bottom, right, attr, frame_style);
        break;
      }
      const auto next = static_cast<int16_t>(page + 1);
      copy_page(page, next);
      vid_set_page(next);
      vid_set_page_cursor(0, 0, next);
      clear(top, left, bottom, right, attr);
      if (e == 4) explode_window(top, left, bottom, right, attr, frame_style);
      break;
    }
    case 5:
      save_region(top, left, outer_bottom, outer_right, row_order, 1);
      break;
    default:
      // The entry stays pushed, with nothing kept; closing it with a number
      // out of range discards it.
      report_bad_effect(cursor.row, cursor.col, cursor.kind);
      reject_beep();
      return cursor.leave(0);
  }
  if (shadow) draw_shadow(top, left, bottom, right);
  return cursor.leave(1);
}

int16_t close_window(int16_t effect) {
  if (!save_buffer) return 0;
  caller_cursor cursor;
  bound_free_windows();
  if (free_windows == window_stack_size) {
    vid_write_text("\n** window stack underflow **\n");
    return cursor.leave(0);
  }
  const window_entry& entry = window_stack[free_windows];
  auto e = static_cast<uint16_t>(effect);
  uint16_t mode = entry.save_mode;
  // A page window that had to fall back on memory closes as an exploded one.
  if (mode == 3) {
    mode = 1;
    e = 3;
  }
  bool matches = true;
  switch (e) {
    case 0:
      matches = mode == 0;
      break;
    case 1:
    case 2:
    case 3:
    case 6:
      matches = mode == 1;
      break;
    case 4:
    case 7:
      matches = mode == 2;
      break;
    default:
      break;
  }
  if (!matches) {
    report_bad_effect(cursor.row, cursor.col, cursor.kind);
    return cursor.leave(0);
  }

  const int16_t top = entry.top, left = entry.left, bottom = entry.bottom, right = entry.right;
  const bool page_window = e == 4 || e == 7 || (e == 5 && mode == 2);
  if (page_window) {
    if (displayed_page <= 0) {
      vid_write_text("\n** Display page underflow **\n");
      return cursor.leave(0);
    }
    if (e == 4) implode_window(top, left, bottom, right, entry.attr, 1);
    flip_back();
  } else {
    switch (e) {
      case 0:
      case 1:
        restore_region(top, left, bottom, right);
        repaint_columns(top, left, bottom, right);
        break;
      case 2:
        restore_region(top, left, bottom, right);
        repaint_rows(top, left, bottom, right);
        break;
      case 3:
        restore_region(top, left, bottom, right);
        implode_window(top, left, bottom, right, entry.attr, 1);
        repaint_rows(top, left, bottom, right);
        break;
      case 6:
        // Straight from the save buffer: right only while nothing else has
        // been saved or restored since this window opened.
        implode_window(top, left, bottom, right, entry.attr, 1);
        repaint_rows(top, left, bottom, right);
        break;
      case 5:
        restore_region(top, left, bottom, right);
        break;
      default:
        report_bad_effect(cursor.row, cursor.col, cursor.kind);
        reject_beep();
        break;
    }
  }
  release_region();
  ++free_windows;
  return cursor.leave(1);
}

}  // namespace corvana
