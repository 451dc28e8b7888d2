// The boxes of a text: the message, the yes/no question, the note that stays
// and the text of a file. A text the box can scroll keeps its lines as
// offsets into the text and draws only the rows in view.
#include <algorithm>

#include "box_frame.h"
#include "console/console.h"
#include "screen/screen_state.h"

namespace corvana {

using namespace box_parts;

namespace {

// Where the text may go: columns left+2 .. right-2, less a column for the
// scroll bar where the text scrolls.
constexpr int text_margin = 4;
// A box sized to its text is this much wider and taller than the text.
constexpr int sized_width = 8, sized_height = 6;

struct laid_text {
  std::vector<text_line> lines;
  box_rect rect;
};

// The text's lines and the box's place: a width of 0 makes the box as wide as
// the text needs (its lines broken to fit the screen), a height of 0 as tall.
laid_text lay_out(const box_options& options, std::string_view text, int height, int width,
                  bool escapes, int margin, int extra_rows, int min_width) {
  laid_text t;
  t.lines = box_text_lines(text, width, margin, escapes);
  if (width <= 0) width = std::max(widest(text, t.lines) + sized_width, min_width);
  if (height <= 0) height = static_cast<int>(t.lines.size()) + extra_rows;
  t.rect = place_box(options, height, width, 5, std::max(min_width, 5));
  return t;
}

// A scrolling view of lines in a rectangle of the box.
class text_view {
 public:
  text_view(std::string_view text, const std::vector<text_line>& lines, int16_t top, int16_t left,
            int rows, int cols, uint8_t attr)
      : text_(text),
        lines_(lines),
        top_(top),
        left_(left),
        rows_(std::max(rows, 0)),
        cols_(cols),
        attr_(attr) {}

  bool scrolls() const { return static_cast<int64_t>(lines_.size()) > rows_; }

  void draw() {
    draw_text();
    if (scrolls())
      draw_scroll_bar(top_, s16(left_ + cols_), rows_, static_cast<int64_t>(first_),
                      static_cast<int64_t>(last_first()), attr_);
  }

  // The rows in view, without the bar.
  void draw_text() {
    for (int r = 0; r < rows_; ++r) {
      const std::size_t i = first_ + static_cast<std::size_t>(r);
      const int16_t row = s16(top_ + r);
      if (i < lines_.size()) {
        draw_line(row, left_, cols_, text_, lines_[i], attr_);
      } else {
        vid_write_run(row, left_, s16(cols_), ' ', attr_);
      }
    }
  }

  // Scrolls for the key: true when the key is one of the view's.
  bool take(uint8_t key) {
    const std::size_t page = static_cast<std::size_t>(std::max(rows_, 1));
    std::size_t to = first_;
    switch (key) {
      case key_up:
        to = first_ > 0 ? first_ - 1 : 0;
        break;
      case key_down:
        to = first_ + 1;
        break;
      case key_pgup:
        to = first_ > page ? first_ - page : 0;
        break;
      case key_pgdn:
        to = first_ + page;
        break;
      case key_home:
        to = 0;
        break;
      case key_end:
        to = last_first();
        break;
      default:
        return false;
    }
    to = std::min(to, last_first());
    if (to != first_) {
      first_ = to;
      draw();
    }
    return true;
  }

 private:
  std::size_t last_first() const {
    return lines_.size() > static_cast<std::size_t>(rows_) ? lines_.size() - rows_ : 0;
  }

  std::string_view text_;
  const std::vector<text_line>& lines_;
  int16_t top_, left_;
  int rows_, cols_;
  uint8_t attr_;
  std::size_t first_ = 0;
};

// A text above a row of buttons, until a button is chosen or Esc. With
// `scrolling` the text takes the keys first and Tab reaches the buttons.
box_result run_text(const box_options& options, std::string_view text, int height, int width,
                    bool escapes, bool scrolling, std::vector<std::string> labels, int focus) {
  if (!save_buffer) return failed("the screen is not open");
  const cursor_guard cursor(cursor_guard::kind_then_position);
  const int margin = scrolling ? text_margin + 1 : text_margin;
  const laid_text t = lay_out(options, text, height, width, escapes, margin, sized_height,
                              buttons_width(options, labels));
  const box_window window(options, t.rect);
  if (!window.is_open()) return failed("the window stack is full");
  button_row buttons(options, t.rect, std::move(labels));
  const int16_t text_top = s16(t.rect.top + 2);
  text_view view(text, t.lines, text_top, s16(t.rect.left + 2),
                 buttons.content_bottom() - text_top + 1, t.rect.width() - margin,
                 palette_of(options).window);
  const bool has_content = scrolling && view.scrolls();
  if (has_content) focus = -1;
  view.draw();
  buttons.draw(focus);
  flush_keys();
  for (;;) {
    const uint8_t key = read_key();
    if (key == key_esc) return ended_by_esc();
    if (focus < 0 && view.take(key)) continue;
    const int lettered = buttons.chosen(key, std::max(focus, 0));
    if (lettered >= 0) return ended_by(lettered, key);
    const int moved = next_focus(key, focus, buttons.count(), has_content);
    if (moved != focus) {
      focus = moved;
      buttons.draw(focus);
    } else if (is_function_key(key)) {
      handle_function_key(key);
    }
  }
}

}  // namespace

box_result msg_box(const box_options& options, const std::string& text, int16_t height,
                   int16_t width) {
  return run_text(options, text, height, width, true, options.scroll_text, ok_labels(options), 0);
}

box_result yesno_box(const box_options& options, const std::string& text, int16_t height,
                     int16_t width) {
  return run_text(options, text, height, width, true, options.scroll_text, yes_no_labels(options),
                  options.default_no ? 1 : 0);
}

box_result text_box(const box_options& options, const std::string& bytes, int16_t height,
                    int16_t width) {
  return run_text(options, bytes, height, width, false, true, ok_labels(options), 0);
}

box_result info_box(const box_options& options, const std::string& text, int16_t height,
                    int16_t width) {
  if (!save_buffer) return failed("the screen is not open");
  const cursor_guard cursor(cursor_guard::kind_then_position);
  // No buttons: the text from the second row inside the frame, as in the
  // other boxes of a text, a blank row above and below it.
  const laid_text t = lay_out(options, text, height, width, true, text_margin, 4, 0);
  draw_box(options, t.rect);
  text_view view(text, t.lines, s16(t.rect.top + 2), s16(t.rect.left + 2), t.rect.height() - 4,
                 t.rect.width() - text_margin, palette_of(options).window);
  view.draw_text();
  box_result r;
  r.answer = answer_ok;
  return r;
}

}  // namespace corvana
