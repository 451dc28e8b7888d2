// Screen state: the globals the whole library reads (save buffer, display
// type, attribute palette, save-file directory), the three constant
// palettes, the memory-block routines and the default pop effects.
#pragma once

#include <cstdint>
#include <cstdio>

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

// A file written whole or not at all. begin_whole_file opens a temporary file
// made new beside `path` (its name into `temp`, whole_file_name_bytes long)
// with the dos_fopen mode, under the first free name of KESTO.$$$, KESTO.$01
// to KESTO.$99, or gives null when `path` cannot be replaced or no temporary
// file can be made. finish_whole_file closes it and, when it and every write
// before it (`written`) went well, puts it in the place of `path`: 1.
// Otherwise the temporary file is removed and `path` left as it was: 0. Each
// failure is told on standard error (pc::report_write_failure).
inline constexpr std::size_t whole_file_name_bytes = 80;
std::FILE* begin_whole_file(const char* path, const char* mode, char* temp);
// The same for a `path` just found missing, with nothing there to refuse.
std::FILE* begin_new_whole_file(const char* path, const char* mode, char* temp);
int16_t finish_whole_file(std::FILE* f, const char* temp, const char* path, bool written);
// The same for bytes at hand: 1 when `path` holds them afterwards (a file
// that holds them already is left as it is), 0 when it is left as it was.
// `or_in_place`: where no temporary file can be made or written, a file that
// exists and may be written is rewritten in place instead (a settings file,
// whose answer is worth more than its being whole).
int16_t write_whole_file(const char* path, const char* mode, const char* bytes, std::size_t n,
                         bool or_in_place = false);
// Whether `path` may be written so: 1 for a file that may be written or a
// name nothing holds; 0 for a directory, a read-only file or no regular file.
int16_t can_write_whole_file(const char* path);
int16_t dialog_pop_effect();
int16_t alternate_pop_effect();

}  // namespace corvana
