// Console primitives: the BIOS video, keyboard, clock and speaker services,
// one platform call each, and the console routines built on them (text at a
// position, tones, timed waits, key codes, cursor kinds, display pages, the
// function-key mask and its F1 help hook, the highlight swap).
//
// Rows are 0..24 and columns 0..79, row first. The services do not clip:
// keeping positions on the screen is the caller's part. Every video service
// addresses `current_page`.
#pragma once

#include <cstdint>

namespace corvana {

// Library state.
extern int16_t current_page;          // page the video services address
extern int16_t displayed_page;        // page on view
extern int16_t fkey_mask;             // bit n-1: function key Fn enabled
extern int16_t help_index;            // the number the F1 help line shows
extern const uint8_t key_table[144];  // key code by BIOS scan code

// Back to the start values (for a fresh run on a new machine).
void reset_console_state();

// Key codes of the extended keys.
enum key_code : uint8_t {
  key_backspace = 8,
  key_tab = 9,
  key_enter = 13,
  key_esc = 27,
  key_f1 = 128,
  key_f10 = 137,
  key_home = 138,
  key_left = 139,
  key_end = 140,
  key_up = 141,
  key_down = 142,
  key_shift_tab = 143,
  key_pgup = 154,
  key_right = 155,
  key_pgdn = 156,
  key_ins = 157,
  key_del = 158,
};

// BIOS services.
void vid_set_cursor(int16_t row, int16_t col);
void vid_get_cursor(int16_t* row, int16_t* col);
void hide_cursor();
void cursor_underline();
void cursor_thick();
void cursor_half_block();
void vid_set_page_cursor(int16_t row, int16_t col, int16_t page);
int16_t get_cursor_kind();
uint16_t vid_read_cell();
void vid_write_run(int16_t row, int16_t col, int16_t count, uint8_t ch, uint8_t attr);
void vid_write_column(int16_t row, int16_t col, int16_t count, uint8_t ch, uint8_t attr);
void vid_write_run_here(int16_t count, uint8_t ch, uint8_t attr);
void vid_write_column_here(int16_t count, uint8_t ch, uint8_t attr);
void vid_write_chars_here(int16_t count, uint8_t ch);
void vid_write_chars_column_here(int16_t count, uint8_t ch);
void vid_recolour_run(int16_t row, int16_t col, int16_t count, uint8_t attr);
void vid_write_text_attr(const char* text, uint8_t attr);
void vid_write_text(const char* text);
void vid_scroll_rect(int16_t top, int16_t left, int16_t bottom, int16_t right, uint8_t attr,
                     int16_t lines, int16_t direction);
void vid_putc(char ch);
void dos_get_time(int16_t* hours, int16_t* minutes, int16_t* seconds, int16_t* hundredths);
int16_t dos_set_time(int16_t hours, int16_t minutes, int16_t seconds);
void save_rect_rows(int16_t top, int16_t left, int16_t bottom, int16_t right);
void save_rect_columns(int16_t top, int16_t left, int16_t bottom, int16_t right);
void vid_write_from_buffer(int16_t offset, int16_t count);
uint16_t bios_read_key();
int16_t bios_key_waiting();
void vid_fill_rect(int16_t top, int16_t left, int16_t bottom, int16_t right, uint8_t attr);
int16_t probe_hercules();
int16_t vid_set_page(int16_t page);
void vid_set_mode(int16_t mode);
int16_t vid_get_mode();
int16_t probe_ega();
int16_t probe_vga();

// Console routines.
int16_t print_at(int16_t row, int16_t col, const char* text);
int16_t error_beep();
void reject_beep();
void speaker_tone(int16_t frequency, int16_t duration);
int16_t wait_seconds(double seconds);
uint8_t read_key();
int16_t flush_keys();
int16_t is_function_key(int16_t key);
int16_t handle_function_key(int16_t key);
void show_help_index();
void set_all_fkeys(int16_t flag);
int16_t fkey_enabled(int16_t n);
void fkey_disable(int16_t n);
void fkey_enable(int16_t n);
int16_t fkey_bit(int16_t n);
void report_fkeys();
uint8_t swap_attr(uint8_t attr);
int16_t set_cursor_kind(int16_t kind);
void console_print(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The cursor rule of every dialog, window operation and field: the cursor
// kind is remembered at entry and the cursor hidden while the operation
// draws; the kind is set back when the guard leaves scope, on every way out.
// An operation that puts the position back as well says whether before or
// after the kind.
class cursor_guard {
 public:
  enum restore_order : uint8_t { kind_only, kind_then_position, position_then_kind };

  explicit cursor_guard(restore_order order = kind_only) : order_(order) {
    if (order_ == kind_then_position) vid_get_cursor(&row, &col);
    kind = get_cursor_kind();
    hide_cursor();
    if (order_ == position_then_kind) vid_get_cursor(&row, &col);
  }
  ~cursor_guard() {
    if (order_ == position_then_kind) vid_set_cursor(row, col);
    set_cursor_kind(kind);
    if (order_ == kind_then_position) vid_set_cursor(row, col);
  }
  cursor_guard(const cursor_guard&) = delete;
  cursor_guard& operator=(const cursor_guard&) = delete;

  int16_t row = 0, col = 0, kind = 0;  // the cursor at entry

 private:
  restore_order order_;
};

}  // namespace corvana
