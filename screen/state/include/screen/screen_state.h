// Screen state: the globals the whole library reads (save buffer, display
// type, attribute palette, save-file directory), the three constant
// palettes, the memory-block routines and the default pop effects.
#pragma once

#include <cstdint>

namespace corvana {

// The text screen: rows 0 to last_row, columns 0 to last_col.
inline constexpr int16_t screen_rows = 25, screen_cols = 80;
inline constexpr int16_t last_row = screen_rows - 1, last_col = screen_cols - 1;

inline constexpr uint16_t save_buffer_bytes = screen_rows * screen_cols * 2;  // every cell

extern uint8_t* save_buffer;      // save_buffer_bytes, or null before start-up
extern int16_t display_type;      // -1 or 0..12
extern uint8_t attr_palette[50];  // entry 0: shadow; entry 35: field errors
extern char save_file_dir[66];    // prefix of window save file names

extern const uint8_t mono_palette[50];
extern const uint8_t colour_palette[50];
extern const uint8_t shade_palette[50];

// Back to the start values (for a fresh run on a new machine). Does not free
// the save buffer.
void reset_screen_state();

void* alloc_block(uint16_t size);                // zero-filled; null when memory is short
int16_t free_block(void* block, uint16_t size);  // always 0
int16_t copy_block(const void* source, void* destination, uint16_t count);
int16_t fill_block(void* block, uint16_t count, uint8_t value);
int16_t choose_palette();

int16_t dialog_pop_effect();
int16_t alternate_pop_effect();

}  // namespace corvana
