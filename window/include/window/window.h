// Windows: the stack of up to 20 overlapping windows and its eight pop
// effects, the saving of the screen area under each window (heap block, save
// file or the next display page), frames, shadows, repaints from the save
// buffer, and the exploding and imploding animations.
#pragma once

#include <cstdint>

namespace corvana {

inline constexpr int16_t window_stack_size = 20;

// One open window. bottom and right include the shadow when one was drawn.
struct window_entry {
  int16_t top, left, bottom, right;
  uint16_t save_mode;  // 0..3
  uint8_t attr;
  uint8_t* saved_block;  // heap copy of the covered area, or null
};

extern window_entry window_stack[window_stack_size];
extern int16_t free_windows;  // 20 when empty; the top window is window_stack[free_windows]

// Back to the start values: an empty stack, and no heap copy remembered.
// Frees nothing (the copies of windows left open belong to the heap of the
// machine they were made on).
void reset_window_state();

// The window stack.
int16_t open_window(int16_t top, int16_t left, int16_t bottom, int16_t right, int16_t effect,
                    uint8_t attr, int16_t shadow, int16_t frame_style);
int16_t close_window(int16_t effect);

// Region saving, for the top entry of the stack.
int16_t save_region(int16_t top, int16_t left, int16_t bottom, int16_t right, int16_t order,
                    int16_t keep);
int16_t restore_region(int16_t top, int16_t left, int16_t bottom, int16_t right);
void copy_page(int16_t from, int16_t to);

// Frames, shadows and repaints.
int16_t draw_frame(int16_t top, int16_t left, int16_t bottom, int16_t right, uint8_t attr,
                   int16_t style);
int16_t draw_corners(int16_t top, int16_t left, int16_t bottom, int16_t right, uint8_t attr,
                     int16_t style);
int16_t merge_corner_attr(uint8_t& attr);
int16_t draw_shadow(int16_t top, int16_t left, int16_t bottom, int16_t right);
int16_t draw_blank_shadow(int16_t top, int16_t left, int16_t bottom, int16_t right);
int16_t repaint_rows(int16_t top, int16_t left, int16_t bottom, int16_t right);
int16_t repaint_columns(int16_t top, int16_t left, int16_t bottom, int16_t right);

// Pop effects.
int16_t explode_window(int16_t top, int16_t left, int16_t bottom, int16_t right, uint8_t attr,
                       int16_t style);
int16_t implode_window(int16_t top, int16_t left, int16_t bottom, int16_t right, uint8_t attr,
                       int16_t style);
void report_bad_effect(int16_t row, int16_t col, int16_t cursor_kind);

}  // namespace corvana
