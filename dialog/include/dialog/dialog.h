// Dialogs: the framed button dialog with an optional title, text lines and
// up to five buttons, and the one-line message box. Each opens one window,
// runs its own key loop and closes the window again before it returns.
#pragma once

#include <cstdint>

namespace corvana {

inline constexpr int dialog_label_bytes = 20;  // a button label: 19 characters and NUL
inline constexpr int dialog_line_bytes = 60;   // a text line: 59 characters and NUL
inline constexpr int16_t dialog_max_buttons = 5;

// The chosen button (1..nbuttons); 0 after Esc (one button: 1 for any other
// way out); -1 when the layout is too wide for the screen.
int16_t button_dialog(int16_t top, int16_t nbuttons, int16_t nlines,
                      const char (*labels)[dialog_label_bytes],
                      const char (*lines)[dialog_line_bytes], int16_t selected, uint8_t attr,
                      int16_t allow_esc, int16_t kind, const char* title);

// Writes " title " centred on the screen at row: its column, or 0 when it is
// wider than width - 2.
int16_t show_centred_title(const char* title, int16_t row, int16_t width);

// Cuts text into button_dialog's line slots, at most `most` of them: each
// line breaks at the last blank that leaves it within a slot (the blank is
// dropped); a word longer than a slot breaks after its last backslash that
// fits, or else at the slot's end. The number of slots filled.
int16_t wrap_dialog_text(const char* text, char (*slots)[dialog_line_bytes], int16_t most);

// The next button after current (0-based) whose label starts with letter.
int16_t next_button_by_letter(const char* const* labels, char letter, int16_t current,
                              int16_t count, const int16_t* enabled);

// One line of text in a framed box until Space, Enter or Esc.
void message_box(int16_t row, int16_t col, const char* text, uint8_t attr);

}  // namespace corvana
