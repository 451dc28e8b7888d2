// What every box is made of: its place on the screen, its window, its text
// broken into lines, its button row and the scroll bar of a list or text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "boxes/boxes.h"
#include "console/console.h"

namespace corvana::box_parts {

inline int16_t s16(int v) { return static_cast<int16_t>(v); }

const box_palette& palette_of(const box_options& options);

// The frame's rectangle on the screen, frame included.
struct box_rect {
  int16_t top = 0, left = 0, bottom = 0, right = 0;
  int height() const { return bottom - top + 1; }
  int width() const { return right - left + 1; }
};

// One line of a text: where it starts in the text and how many bytes it has.
struct text_line {
  uint32_t start, length;
};
// Breaks text into lines of at most `width` columns (a tab reaches the next
// column that is a multiple of eight): at line ends, at "\n" written as two
// characters where `escapes`, and where a line is too long at its last blank
// that fits (the blank dropped), or else at the width. A last line end ends
// the last line: it begins no empty one. One pass over the text.
std::vector<text_line> break_lines(std::string_view text, int width, bool escapes);
// The widest of the lines, in columns.
int widest(std::string_view text, const std::vector<text_line>& lines);
// The lines of a box's text: broken to the box's width less `margin`, or to
// the screen's for a box of width 0, sized to what it holds; none for an
// empty text.
std::vector<text_line> box_text_lines(std::string_view text, int width, int margin = 4,
                                      bool escapes = true);
// Writes the text's lines from the first row inside the box, as many as
// leave a blank row and one more above `last`, the last row the box's list or
// field may take: the row the list or field starts on, a blank row below the
// text (below the top edge where there is no text).
int16_t draw_box_text(const box_rect& rect, std::string_view text,
                      const std::vector<text_line>& lines, int last, uint8_t attr);
// Writes the line into `width` cells at (row, col) in attr, blanks after it.
void draw_line(int16_t row, int16_t col, int width, std::string_view text, const text_line& line,
               uint8_t attr);
// Writes text, cut to `width` cells, at (row, col) in attr.
void draw_text(int16_t row, int16_t col, int width, std::string_view text, uint8_t attr);

// Where a box of height x width stands: centred on the screen, or at its
// top-left corner; never past the screen, and never smaller than min_height
// x min_width.
box_rect place_box(const box_options& options, int height, int width, int min_height = 5,
                   int min_width = 5);

// A box's window: opened through the stack with the options' pop effect,
// frame and shadow, filled and titled; closed when it goes out of scope.
class box_window {
 public:
  box_window(const box_options& options, const box_rect& rect);
  ~box_window();
  box_window(const box_window&) = delete;
  box_window& operator=(const box_window&) = delete;
  bool is_open() const { return open_; }

 private:
  int16_t effect_;
  bool open_ = false;
};
// The frame, shadow and title of a box drawn straight on the screen.
void draw_box(const box_options& options, const box_rect& rect);

// The row of buttons at the bottom of a box, laid out across its width, one
// or none of them in focus.
class button_row {
 public:
  button_row(const box_options& options, const box_rect& rect, std::vector<std::string> labels);
  void draw(int focus);  // focus: a button's index, or -1 for none
  int count() const { return static_cast<int>(labels_.size()); }
  // The button whose label starts with the letter, or -1.
  int by_letter(uint8_t key) const;
  // The button a key chooses while the buttons have the focus: Enter and
  // Space the one in focus, a letter its button; -1 for none.
  int chosen(uint8_t key, int focus) const {
    return key == key_enter || key == ' ' ? focus : by_letter(key);
  }
  // The last row a box's text, list or field may take above the buttons.
  int16_t content_bottom() const { return s16(row_ - 2); }

 private:
  const box_options& options_;
  const box_palette& palette_;
  std::vector<std::string> labels_;
  std::vector<int16_t> cols_;
  int16_t row_;
};

// The width a box needs for its buttons: each "<label>" (or framed), three
// columns between them and two each side inside the frame (one on the right
// of a button alone).
int buttons_width(const box_options& options, const std::vector<std::string>& labels);

// The labels a box shows: Ok alone, Ok and Cancel (Ok alone with no_cancel),
// or Yes and No.
std::vector<std::string> ok_labels(const box_options& options);
std::vector<std::string> ok_cancel_labels(const box_options& options);
std::vector<std::string> yes_no_labels(const box_options& options);

// The answer of a button: the first is Ok or Yes, the second Cancel or No.
box_result ended_by(int button, uint8_t key);
box_result ended_by_esc();
box_result failed(const char* why);

// A scroll bar of `rows` cells at (top, col): arrows at both ends, the
// thumb's place telling `position` among `count`.
void draw_scroll_bar(int16_t top, int16_t col, int rows, int64_t position, int64_t count,
                     uint8_t attr);

// Where a key moves the focus: Tab to the next button and Shift-Tab to the
// one before, round through the box's list or field (focus -1) where it has
// one; Right and Down to the next button, Left and Up to the one before or
// from the first back to the list or field, stopping at the ends. The focus
// unchanged for any other key; the list or field takes its own keys first.
int next_focus(uint8_t key, int focus, int buttons, bool has_content);

inline bool is_letter_or_digit(uint8_t key) {
  return (key >= 'a' && key <= 'z') || (key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9');
}
inline uint8_t upper(uint8_t c) { return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 32) : c; }

}  // namespace corvana::box_parts
