#include "box_frame.h"

#include <algorithm>
#include <cstring>

#include "console/console.h"
#include "screen/screen_state.h"
#include "window/window.h"

namespace corvana {

namespace {

// The boxes' colours out of the library's palettes: the backdrop of the blue
// text-and-background entry, the box of the grey dialog entry, the title of
// its red-on-grey entry, the highlight and gauge of the error entry's red.
box_palette from_library(const uint8_t* p, uint8_t highlight) {
  return {p[13], p[27], p[39], p[13], highlight, p[35]};
}
const box_palette palettes[] = {
    from_library(colour_palette, 0x47),
    from_library(mono_palette, 0x07),
    from_library(shade_palette, 0x0A),
};
constexpr const char* palette_names[] = {"colour", "mono", "shade"};

constexpr uint8_t arrow_up = 0x18, arrow_down = 0x19, track = 0xB1, thumb = 0xDB;

}  // namespace

const box_palette* find_box_palette(const char* name) {
  for (std::size_t i = 0; name && i < std::size(palettes); ++i)
    if (std::strcmp(name, palette_names[i]) == 0) return &palettes[i];
  return nullptr;
}

void draw_backdrop(const box_options& options) {
  const box_palette& p = box_parts::palette_of(options);
  vid_scroll_rect(0, 0, last_row, last_col, p.backdrop, 0, 0);
  box_parts::draw_text(0, 0, screen_cols, options.backtitle, p.backdrop);
}

namespace box_parts {

const box_palette& palette_of(const box_options& options) {
  return options.palette ? *options.palette : palettes[0];
}

std::vector<text_line> break_lines(std::string_view text, int width, bool escapes) {
  width = std::max(width, 1);
  std::vector<text_line> out;
  const std::size_t n = std::min<std::size_t>(text.size(), UINT32_MAX);
  std::size_t start = 0, i = 0, blank = std::string_view::npos;
  int col = 0;
  auto emit = [&](std::size_t end) {
    out.push_back({static_cast<uint32_t>(start), static_cast<uint32_t>(end - start)});
  };
  auto advance = [](int c, char ch) { return ch == '\t' ? c + 8 - c % 8 : c + 1; };
  while (i < n) {
    const char c = text[i];
    const bool escape = escapes && c == '\\' && i + 1 < n && text[i + 1] == 'n';
    if (c == '\n' || escape) {
      // A line end of two bytes keeps its carriage return out of the line.
      emit(i > start && text[i - 1] == '\r' ? i - 1 : i);
      i += escape ? 2 : 1;
      start = i;
      col = 0;
      blank = std::string_view::npos;
      continue;
    }
    const int next = advance(col, c);
    if (next > width && i > start) {
      // Broken at the last blank that fits, which is dropped; a word longer
      // than the line is cut at the width.
      const bool at_blank = blank != std::string_view::npos;
      emit(at_blank ? blank : i);
      start = at_blank ? blank + 1 : i;
      col = 0;
      blank = std::string_view::npos;
      for (std::size_t j = start; j < i; ++j) {
        if (text[j] == ' ') blank = j;
        col = advance(col, text[j]);
      }
      continue;
    }
    if (c == ' ') blank = i;
    col = next;
    ++i;
  }
  if (start < n || out.empty()) emit(n);
  return out;
}

std::vector<text_line> box_text_lines(std::string_view text, int width, int margin, bool escapes) {
  // No text takes no rows.
  if (text.empty()) return {};
  return break_lines(text, (width > 0 ? std::min<int>(width, screen_cols) : screen_cols) - margin,
                     escapes);
}

int16_t draw_box_text(const box_rect& rect, std::string_view text,
                      const std::vector<text_line>& lines, int last, uint8_t attr) {
  const int rows = std::min<int>(static_cast<int>(lines.size()), std::max(0, last - rect.top - 2));
  for (int r = 0; r < rows; ++r)
    draw_line(s16(rect.top + 1 + r), s16(rect.left + 2), rect.width() - 4, text,
              lines[static_cast<std::size_t>(r)], attr);
  return s16(rect.top + 1 + rows + 1);
}

int widest(std::string_view text, const std::vector<text_line>& lines) {
  int most = 0;
  for (const text_line& l : lines) {
    int col = 0;
    for (uint32_t j = 0; j < l.length; ++j)
      col = text[l.start + j] == '\t' ? col + 8 - col % 8 : col + 1;
    most = std::max(most, col);
  }
  return most;
}

void draw_line(int16_t row, int16_t col, int width, std::string_view text, const text_line& line,
               uint8_t attr) {
  int c = 0;
  for (uint32_t j = 0; j < line.length && c < width; ++j) {
    const auto ch = static_cast<uint8_t>(text[line.start + j]);
    const int cells = ch == '\t' ? 8 - c % 8 : 1;
    const int shown = std::min(cells, width - c);
    vid_write_run(row, s16(col + c), s16(shown), ch == '\t' ? ' ' : ch, attr);
    c += shown;
  }
  if (c < width) vid_write_run(row, s16(col + c), s16(width - c), ' ', attr);
}

void draw_text(int16_t row, int16_t col, int width, std::string_view text, uint8_t attr) {
  const int n = std::min<int>(width, static_cast<int>(text.size()));
  for (int i = 0; i < n; ++i)
    vid_write_run(row, s16(col + i), 1, static_cast<uint8_t>(text[static_cast<std::size_t>(i)]),
                  attr);
}

box_rect place_box(const box_options& options, int height, int width, int min_height,
                   int min_width) {
  height = std::clamp(height, std::min(min_height, int{screen_rows}), int{screen_rows});
  width = std::clamp(width, std::min(min_width, int{screen_cols}), int{screen_cols});
  box_rect r;
  r.top = options.top_left ? 0 : s16((screen_rows - height) / 2);
  r.left = options.top_left ? 0 : s16((screen_cols - width) / 2);
  r.bottom = s16(r.top + height - 1);
  r.right = s16(r.left + width - 1);
  return r;
}

namespace {

int16_t frame_style(const box_options& options) { return options.frame == 2 ? 2 : 1; }

void draw_title(const box_options& options, const box_rect& rect) {
  if (options.title.empty()) return;
  const int room = rect.width() - 4;
  if (room < 1) return;
  const std::string shown = " " + options.title.substr(0, static_cast<std::size_t>(room - 2)) + " ";
  const int col = rect.left + (rect.width() - static_cast<int>(shown.size())) / 2;
  draw_text(rect.top, s16(col), static_cast<int>(shown.size()), shown, palette_of(options).title);
}

}  // namespace

box_window::box_window(const box_options& options, const box_rect& rect)
    : effect_(options.pop_effect >= 0 && options.pop_effect <= 7 ? options.pop_effect
                                                                 : dialog_pop_effect()) {
  const uint8_t attr = palette_of(options).window;
  open_ = open_window(rect.top, rect.left, rect.bottom, rect.right, effect_, attr,
                      options.shadow ? 1 : 0, frame_style(options)) != 0;
  if (!open_) return;
  // The effects that only clear the window's area leave the frame to the
  // window's owner.
  vid_fill_rect(s16(rect.top + 1), s16(rect.left + 1), s16(rect.bottom - 1), s16(rect.right - 1),
                attr);
  draw_frame(rect.top, rect.left, rect.bottom, rect.right, attr, frame_style(options));
  draw_title(options, rect);
}

box_window::~box_window() {
  if (open_) close_window(effect_);
}

void draw_box(const box_options& options, const box_rect& rect) {
  const uint8_t attr = palette_of(options).window;
  vid_scroll_rect(rect.top, rect.left, rect.bottom, rect.right, attr, 0, 0);
  draw_frame(rect.top, rect.left, rect.bottom, rect.right, attr, frame_style(options));
  if (options.shadow) draw_shadow(rect.top, rect.left, rect.bottom, rect.right);
  draw_title(options, rect);
}

button_row::button_row(const box_options& options, const box_rect& rect,
                       std::vector<std::string> labels)
    : options_(options), palette_(palette_of(options)), labels_(std::move(labels)) {
  // A compact button shows "<label>"; a full one frames " label ".
  const int extra = options.full_buttons ? 4 : 2;
  const int inner = rect.width() - 2;
  const int n = count();
  const int between = 3;
  // Labels too long for the box together are cut to an equal share of it,
  // so that no button reaches past the frame.
  int sum = 0;
  for (const auto& l : labels_) sum += static_cast<int>(l.size()) + extra;
  if (sum + between * (n - 1) + 1 > inner) {
    const int share = std::max(1, (inner - between * (n - 1) - 1) / std::max(n, 1) - extra);
    sum = 0;
    for (auto& l : labels_) {
      l = l.substr(0, static_cast<std::size_t>(share));
      sum += static_cast<int>(l.size()) + extra;
    }
  }
  // Equal gaps before, between and after the buttons, the ones between a
  // few columns wider.
  const int gap = std::max(0, (inner - sum - between * (n - 1) - 1) / (n + 1));
  int col = rect.left + 1 + gap;
  for (int i = 0; i < n; ++i) {
    cols_.push_back(s16(col));
    col += static_cast<int>(labels_[static_cast<std::size_t>(i)].size()) + extra + gap + between;
  }
  row_ = s16(rect.bottom - (options.full_buttons ? 3 : 2));
}

void button_row::draw(int focus) {
  for (int i = 0; i < count(); ++i) {
    const std::string& l = labels_[static_cast<std::size_t>(i)];
    const uint8_t attr = i == focus ? palette_.highlight : palette_.window;
    const int16_t col = cols_[static_cast<std::size_t>(i)];
    if (options_.full_buttons) {
      const auto w = static_cast<int16_t>(l.size() + 4);
      draw_frame(s16(row_ - 1), col, s16(row_ + 1), s16(col + w - 1), palette_.window, 1);
      draw_text(row_, s16(col + 1), w - 2, " " + l + " ", attr);
    } else {
      draw_text(row_, col, static_cast<int>(l.size()) + 2, "<" + l + ">", attr);
    }
  }
}

int button_row::by_letter(uint8_t key) const {
  for (int i = 0; i < count(); ++i) {
    const std::string& l = labels_[static_cast<std::size_t>(i)];
    if (!l.empty() && upper(static_cast<uint8_t>(l[0])) == upper(key)) return i;
  }
  return -1;
}

int buttons_width(const box_options& options, const std::vector<std::string>& labels) {
  const int extra = options.full_buttons ? 4 : 2;
  // A button alone may come a column nearer the frame on its right.
  int w = (labels.size() > 1 ? 6 : 5) - 3;
  for (const auto& l : labels) w += static_cast<int>(l.size()) + extra + 3;
  return w;
}

std::vector<std::string> ok_labels(const box_options& options) { return {options.ok_label}; }
std::vector<std::string> ok_cancel_labels(const box_options& options) {
  if (options.no_cancel) return {options.ok_label};
  return {options.ok_label, options.cancel_label};
}
std::vector<std::string> yes_no_labels(const box_options& options) {
  return {options.yes_label, options.no_label};
}

box_result ended_by(int button, uint8_t key) {
  box_result r;
  r.answer = button == 0 ? answer_ok : answer_cancel;
  r.key = key;
  return r;
}
box_result ended_by_esc() {
  box_result r;
  r.answer = answer_esc;
  r.key = key_esc;
  return r;
}
box_result failed(const char* why) {
  box_result r;
  r.error = why;
  return r;
}

void draw_scroll_bar(int16_t top, int16_t col, int rows, int64_t position, int64_t count,
                     uint8_t attr) {
  if (rows < 1) return;
  vid_write_run(top, col, 1, arrow_up, attr);
  if (rows == 1) return;
  vid_write_run(s16(top + rows - 1), col, 1, arrow_down, attr);
  const int cells = rows - 2;
  if (cells < 1) return;
  const int64_t last = std::max<int64_t>(count - 1, 1);
  const int at = static_cast<int>(std::clamp<int64_t>(position, 0, last) * (cells - 1) / last);
  for (int i = 0; i < cells; ++i)
    vid_write_run(s16(top + 1 + i), col, 1, i == at ? thumb : track, attr);
}

int next_focus(uint8_t key, int focus, int buttons, bool has_content) {
  const int first = has_content ? -1 : 0;
  const int places = buttons - first;
  switch (key) {
    case key_tab:
      return (focus - first + 1) % places + first;
    case key_shift_tab:
      return (focus - first + places - 1) % places + first;
    case key_right:
    case key_down:
      return focus < 0 ? focus : std::min(focus + 1, buttons - 1);
    case key_left:
    case key_up:
      return focus < 0 ? focus : std::max(focus - 1, first);
    default:
      return focus;
  }
}

}  // namespace box_parts

}  // namespace corvana
