#include "screen_writer.h"

#include <wchar.h>

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <utility>
#include <vector>

namespace corvana::host {
namespace {

uint32_t cell_key(uint8_t ch, uint8_t attr, bool mono) {
  return static_cast<uint32_t>(ch | attr << 8 | (mono ? 1u << 16 : 0u));
}

// Terminal colour of a PC colour: the PC counts blue, green, red as bits
// 0..2, the terminal red, green, blue.
std::size_t terminal_colour(int pc) {
  static constexpr std::size_t order[] = {0, 4, 2, 6, 1, 5, 3, 7};
  return order[pc & 7] + ((pc & 8) ? 8 : 0);
}

// A code page 437 glyph in plain ASCII, for terminals that cannot show it.
char ascii_glyph(uint8_t c) {
  if (c >= 0x20 && c < 0x7F) return static_cast<char>(c);
  if (c == 0x00 || c == 0xFF) return ' ';
  if (c == 0xC4 || c == 0xCD) return '-';
  if (c == 0xB3 || c == 0xBA) return '|';
  if (c >= 0xB3 && c <= 0xDA) return '+';
  // Light, medium and dark shade apart, so a shaded background keeps its pattern.
  if (c >= 0xB0 && c <= 0xB2) return ".:#"[c - 0xB0];
  if (c >= 0xDB && c <= 0xDF) return '#';
  // The arrows, which also mark a hidden part of the screen: each with its stand-in.
  constexpr std::string_view arrows = "\x18^\x19v\x1A>\x1B<\x12|\x1D-";
  for (std::size_t i = 0; i < arrows.size(); i += 2) {
    if (static_cast<uint8_t>(arrows[i]) == c) return arrows[i + 1];
  }
  return '?';
}

// `text` in words wrapped to `width`; none when a word is longer than a line.
std::vector<std::string_view> wrapped(std::string_view text, std::size_t width) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    std::size_t n = text.size() <= width ? text.size() : text.rfind(' ', width);
    if (n == std::string_view::npos || n == 0) return {};
    lines.push_back(text.substr(0, n));
    text.remove_prefix(n);
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  }
  return lines;
}

}  // namespace

Screen Screen::of(const pc::Machine& m) {
  Screen s;
  static_cast<pc::Snapshot&>(s) = pc::take_snapshot(m);
  s.mono = m.mode == 7;
  return s;
}

std::array<std::string, 256> terminal_glyphs(bool utf8) {
  std::array<std::string, 256> glyphs;
  for (int c = 0; c < 256; ++c) {
    auto b = static_cast<uint8_t>(c);
    glyphs[b] = std::string(1, ascii_glyph(b));
    // Printable ASCII is itself in code page 437 too.
    if (!utf8 || c == 0 || (c >= 0x20 && c < 0x7F)) continue;
    char32_t u = pc::cp437_to_unicode(b);
    bool control = u < 0x20 || (u >= 0x7F && u < 0xA0);
    if (!control && wcwidth(static_cast<wchar_t>(u)) == 1) glyphs[b] = pc::cp437_utf8(b);
  }
  return glyphs;
}

void use_alternate_set(Capabilities& c, std::string_view acsc) {
  // The line-drawing name of each of B3h to DAh: a double line is drawn as a
  // single one, the only kind the set has.
  constexpr std::string_view names = "xuuukkuxkjjjkmvwtqnttmlvwtqnvvwwmmllnnjl";
  for (std::size_t i = 0; i < names.size(); ++i) {
    for (std::size_t k = 0; k + 1 < acsc.size(); k += 2) {
      if (acsc[k] != names[i]) continue;
      c.glyphs[0xB3 + i] = std::string(1, acsc[k + 1]);
      c.alternate[0xB3 + i] = true;
      break;
    }
  }
}

ScreenWriter::ScreenWriter(Capabilities caps) : caps_(std::move(caps)) {
  colours_ = !caps_.colour ? 0 : caps_.colours >= 16 ? 16 : caps_.colours >= 8 ? 8 : 0;
  on_screen_.fill(unknown);
}

bool ScreenWriter::blank(uint8_t a, bool mono) const {
  return (mono || colours_ == 0) && (a & 0x77) == 0;
}

const std::string& ScreenWriter::sgr(uint8_t a, bool mono) const {
  std::unique_ptr<std::string>& s = sgrs_[mono][a];
  if (!s) s = std::make_unique<std::string>(make_sgr(a, mono));
  return *s;
}

const std::string& ScreenWriter::colour(int n, bool background) const {
  std::optional<std::string>& s = colour_strings_[background][static_cast<std::size_t>(n)];
  if (!s) s = caps_.colour(n, background);
  return *s;
}

std::string ScreenWriter::make_sgr(uint8_t a, bool mono) const {
  int fg = -1, bg = -1;
  bool bold = false, underline = false, reverse = false;
  if (mono || colours_ == 0) {
    // As a monochrome monitor shows them.
    reverse = (a & 0x77) == 0x70;
    underline = (a & 0x77) == 0x01;
    bold = (a & 0x08) && !blank(a, mono);
    if (colours_) fg = 7, bg = 0;
  } else {
    fg = a & 0x0F;
    bg = (a >> 4) & 0x07;
    if (colours_ == 8 && (fg & 8)) {
      bold = true;
      fg &= 7;
    }
  }
  std::string s = caps_.plain;
  if (bold) s += caps_.bold;
  if (a & 0x80) s += caps_.blink;
  if (underline) s += caps_.underline;
  if (reverse) s += caps_.reverse;
  // Where the terminal's clear fills with its own colours, grey on black is
  // drawn in them: a cleared cell is then a blank of attribute 07 as it
  // shows, and the blanks of the screen's own colour need not be written.
  if (a == 0x07 && !mono && !caps_.clear_keeps_background) fg = -1;
  if (fg >= 0) {
    s += colour(static_cast<int>(terminal_colour(fg)), false);
    s += colour(static_cast<int>(terminal_colour(bg)), true);
  }
  return s;
}

// Every capability string goes out here, so that what a terminal needs
// around them is added in one place.
void ScreenWriter::emit(std::string& out, const std::string& capability) const {
  out += capability;
}

void ScreenWriter::start_over(int rows, int cols, std::string& out) {
  rows_ = rows;
  cols_ = cols;
  top_ = std::clamp(top_, 0, std::max(0, Screen::rows - rows));
  left_ = std::clamp(left_, 0, std::max(0, Screen::cols - cols));
  margin_top_ = centred_ ? std::max(0, (rows - Screen::rows) / 2) : 0;
  margin_left_ = centred_ ? std::max(0, (cols - Screen::cols) / 2) : 0;
  forget(out);
}

// A cleared cell shows as a blank of attribute 07: the clear is made in its
// style, which is the terminal's own colours where the clear takes those.
void ScreenWriter::forget(std::string& out) {
  clear(out);
  cursor_shows_ = -1;
  shape_ = 0;
  notice_shown_ = false;
}

void ScreenWriter::clear(std::string& out) {
  const bool cleared_blank = !caps_.clear.empty();
  const uint32_t blank_cell = cell_key(' ', 0x07, false);
  emit(out, sgr(0x07, false));
  if (alternate_ && !caps_.plain_leaves_alternate) emit(out, caps_.alternate_off);
  alternate_ = false;
  emit(out, caps_.clear);
  on_screen_.fill(cleared_blank ? blank_cell : unknown);
  at_row_ = at_col_ = -1;
  written_row_ = written_col_ = -1;
  style_now_ = cleared_blank ? blank_cell >> 8 : unknown;
}

ScreenWriter::Drawn ScreenWriter::drawn() const {
  return {on_screen_, at_row_, at_col_, written_row_, written_col_, style_now_, alternate_};
}

void ScreenWriter::restore(const Drawn& d) {
  on_screen_ = d.cells;
  at_row_ = d.at_row;
  at_col_ = d.at_col;
  written_row_ = d.written_row;
  written_col_ = d.written_col;
  style_now_ = d.style;
  alternate_ = d.alternate;
}

// The fewest bytes of the terminal's ways to the cell: its address, or along
// the cursor's row by a count, one cell left at a time, or the column.
std::string ScreenWriter::way_to(int row, int col) const {
  std::string best = caps_.move ? caps_.move(row + margin_top_, col + margin_left_) : "";
  const auto consider = [&](std::string way) {
    if (!way.empty() && (best.empty() || way.size() < best.size())) best = std::move(way);
  };
  if (row == at_row_ && at_col_ >= 0) {
    const int n = col - at_col_;
    const auto back = static_cast<std::size_t>(-n);
    if (n < 0 && !caps_.left.empty() && (best.empty() || back * caps_.left.size() < best.size())) {
      std::string lefts;
      for (std::size_t i = 0; i < back; ++i) lefts += caps_.left;
      consider(lefts);
    }
    if (n < 0 && caps_.left_by) consider(caps_.left_by(-n));
    if (n > 0 && caps_.right_by) consider(caps_.right_by(n));
    if (caps_.column) consider(caps_.column(col + margin_left_));
  }
  return best;
}

void ScreenWriter::move_to(int row, int col, std::string& out) {
  if (row == at_row_ && col == at_col_) return;
  emit(out, way_to(row, col));
  at_row_ = row;
  at_col_ = col;
}

// Goes on along the row by writing the few cells in between again when they
// are in the style in use and that is fewer bytes than a cursor move.
void ScreenWriter::skip_to(int row, int col, std::string& out) {
  constexpr int max_rewritten = 4;
  if (row == at_row_ && col > at_col_ && col - at_col_ <= max_rewritten) {
    const auto from = static_cast<std::size_t>(row * Screen::cols + at_col_);
    const auto to = static_cast<std::size_t>(row * Screen::cols + col);
    bool same_style = true;
    std::string again;
    for (std::size_t i = from; i < to; ++i) {
      same_style = same_style && on_screen_[i] != unknown && on_screen_[i] >> 8 == style_now_ &&
                   caps_.alternate[on_screen_[i] & 0xFF] == alternate_;
      if (same_style) again += caps_.glyphs[on_screen_[i] & 0xFF];
    }
    if (same_style && again.size() <= way_to(row, col).size()) {
      out += again;
      at_col_ = col;
      return;
    }
  }
  move_to(row, col, out);
}

// A line character shifts into the alternate set and any other out of it,
// so a run of them costs one shift each way.
void ScreenWriter::put_glyph(uint8_t ch, bool& alternate, std::string& out) const {
  if (caps_.alternate[ch] != alternate) {
    emit(out, alternate ? caps_.alternate_off : caps_.alternate_on);
    alternate = !alternate;
  }
  out += caps_.glyphs[ch];
}

void ScreenWriter::set_cursor_shown(bool on, std::string& out) {
  if (cursor_shows_ == static_cast<int>(on)) return;
  emit(out, on ? caps_.show_cursor : caps_.hide_cursor);
  cursor_shows_ = on;
}

void ScreenWriter::show(const Screen& s, std::string& out, bool at_rest) {
  if (too_small()) {
    notice(out);
  } else {
    paint(s, out, at_rest);
  }
  // The terminal rests in its own character set.
  if (alternate_) emit(out, caps_.alternate_off);
  alternate_ = false;
}

// The notice follows a start_over(), on a cleared terminal; it is written
// once, in the first of its wordings that fits, from the whole sentence down
// to the most useful words for the smallest terminals: the size needed and
// how to stop, then either. A word is never cut, nor a phrase joined by `~`
// (a blank that never breaks), until a terminal of less than five columns,
// which shows as much of "Too small" as it holds.
void ScreenWriter::notice(std::string& out) {
  if (notice_shown_) return;
  notice_shown_ = true;
  set_title("", out);
  const auto text = [](const char* format, auto... n) {
    char s[160];
    std::snprintf(s, sizeof s, format, n...);
    return std::string(s);
  };
  const std::string wordings[] = {
      text("This terminal (%dx%d) is too small for Corvana: make it at least %dx%d, best %dx%d, "
           "or press Ctrl-C to stop.",
           cols_, rows_, min_cols, min_rows, Screen::cols, Screen::rows),
      text("Too small: at least %dx%d, best %dx%d. Ctrl-C~stops.", min_cols, min_rows, Screen::cols,
           Screen::rows),
      text("Too small: at least %dx%d. Ctrl-C~stops.", min_cols, min_rows),
      text("At~least~%dx%d. Ctrl-C~stops.", min_cols, min_rows),
      std::string("Too~small. Ctrl-C~stops."),
      text("Too~small. Need~%dx%d", min_cols, min_rows),
      text("Need~%dx%d", min_cols, min_rows),
      text("%dx%d", min_cols, min_rows),
  };
  const auto width = static_cast<std::size_t>(cols_);
  std::vector<std::string_view> lines;
  for (const std::string& wording : wordings) {
    lines = wrapped(wording, width);
    if (!lines.empty() && lines.size() <= static_cast<std::size_t>(rows_)) break;
    lines.clear();
  }
  if (lines.empty()) lines = {std::string_view("Too~small").substr(0, width)};
  for (std::size_t r = 0; r < lines.size(); ++r) {
    move_to(static_cast<int>(r), 0, out);
    for (char c : lines[r]) out += c == '~' ? ' ' : c;
    at_row_ = at_col_ = -1;
  }
  set_cursor_shown(false, out);
}

void ScreenWriter::set_title(const std::string& text, std::string& out) {
  if (text == title_) return;
  if (text.empty()) {
    emit(out, caps_.title_off);
  } else {
    emit(out, caps_.title_start);
    out += text;
    emit(out, caps_.title_end);
  }
  title_ = text;
}

void ScreenWriter::paint(const Screen& s, std::string& out, bool at_rest) {
  const int view_rows = std::min(rows_, Screen::rows), view_cols = std::min(cols_, Screen::cols);
  const bool off = s.row >= Screen::rows || s.col >= Screen::cols;
  const bool hidden = s.hidden || off;
  bool moved = false;
  // Animations write with the cursor hidden: the window keeps still for them.
  // A program waiting for a key with its cursor hidden has left it where it
  // wants the eye (the tour's caption line).
  if (!off && (!hidden || at_rest)) {
    const int top = std::clamp(top_, s.row - view_rows + 1, int{s.row});
    const int left = std::clamp(left_, s.col - view_cols + 1, int{s.col});
    // The terminal still shows the old view: the cells below compare the new
    // one against it, so a move costs what differs between the two views.
    moved = top != top_ || left != left_;
    if (moved) written_row_ = written_col_ = -1;
    top_ = top;
    left_ = left;
  }
  auto key_at = [&](int r, int col) {
    const auto i = static_cast<std::size_t>(r * Screen::cols + col);
    const uint8_t a = s.attr_at(i);
    return cell_key(blank(a, s.mono) ? ' ' : s.char_at(i), a, s.mono);
  };
  auto set_style = [&](uint32_t key, std::string& to) {
    const uint32_t style = key >> 8;
    if (style == style_now_) return;
    emit(to, sgr(static_cast<uint8_t>(style & 0xFF), s.mono));
    alternate_ = alternate_ && !caps_.plain_leaves_alternate;
    style_now_ = style;
  };
  // What is hidden: the window's title tells, or arrows in reverse at the
  // window's right edge pointing where it lies: one for rows, then one for
  // columns in the last cell.
  const int above = top_ > 0, below = top_ + view_rows < Screen::rows;
  const int leftward = left_ > 0, rightward = left_ + view_cols < Screen::cols;
  int mark_row = -1;
  std::array<uint32_t, 2> mark{};  // the row's last two cells; 0: the screen's own
  if (!(above || below || leftward || rightward)) {
    set_title("", out);
  } else if (!caps_.title_start.empty()) {
    char title[96];
    std::snprintf(title, sizeof title, "Corvana: rows %d-%d and columns %d-%d of %dx%d in view",
                  top_ + 1, top_ + view_rows, left_ + 1, left_ + view_cols, Screen::cols,
                  Screen::rows);
    set_title(title, out);
  } else {
    static constexpr uint8_t vertical[] = {0, 0x18, 0x19, 0x12}, sideways[] = {0, 0x1B, 0x1A, 0x1D};
    const uint8_t for_rows = vertical[above | below << 1],
                  for_columns = sideways[leftward | rightward << 1];
    mark[1] = cell_key(for_columns ? for_columns : for_rows, 0x70, s.mono);
    if (for_rows && for_columns) mark[0] = cell_key(for_rows, 0x70, s.mono);
    mark_row = !hidden && s.row == top_ ? 1 : 0;
  }
  // Each cell of the view that the terminal does not show yet.
  const auto draw = [&](std::string& to) {
    for (int r = 0; r < view_rows; ++r) {
      for (int col = 0; col < view_cols; ++col) {
        const int m = col - (view_cols - 2);
        const uint32_t key = r == mark_row && m >= 0 && mark[static_cast<std::size_t>(m)]
                                 ? mark[static_cast<std::size_t>(m)]
                                 : key_at(top_ + r, left_ + col);
        uint32_t& shows = on_screen_[static_cast<std::size_t>(r * Screen::cols + col)];
        if (shows == key) continue;
        const bool corner = r + margin_top_ == rows_ - 1 && col + margin_left_ == cols_ - 1 &&
                            caps_.last_cell_scrolls;
        if (corner && caps_.wrap_off.empty()) continue;  // it would scroll the screen
        skip_to(r, col, to);
        set_style(key, to);
        if (corner) emit(to, caps_.wrap_off);
        put_glyph(static_cast<uint8_t>(key & 0xFF), alternate_, to);
        if (corner) emit(to, caps_.wrap_on);
        shows = key;
        written_row_ = r;
        written_col_ = col;
        // At the terminal's last column the cursor waits to wrap: not known.
        if (++at_col_ + margin_left_ >= cols_) at_row_ = at_col_ = -1;
      }
    }
  };
  // A move may differ from the old view in most of its cells: then clearing
  // and writing only what is not blank is fewer bytes.
  const Drawn before = drawn();
  std::string changed;
  draw(changed);
  if (moved && !caps_.clear.empty()) {
    const Drawn after = drawn();
    restore(before);
    std::string fresh;
    clear(fresh);
    draw(fresh);
    if (changed.size() <= fresh.size()) {
      restore(after);
      out += changed;
    } else {
      out += fresh;
    }
  } else {
    out += changed;
  }
  if (hidden) {
    set_cursor_shown(false, out);
    return;
  }
  // The style is left for the next typed character: that of the cell written
  // last when it lies just before the cursor (a field of one cell puts its
  // cursor past it and its next character in it), else that of the cell under
  // the cursor. The cell written last is kept from one picture to the next,
  // so a picture that writes nothing leaves the style as it was.
  if (written_row_ != s.row - top_ || written_col_ != s.col - left_ - 1)
    set_style(key_at(s.row, s.col), out);
  skip_to(s.row - top_, s.col - left_, out);
  set_cursor_shown(true, out);
  // Underline and thick kinds start in the lower half of the cell.
  const int want = s.start >= (s.mono ? 10 : 5) ? 1 : 2;
  if (want != shape_ && !caps_.underline_cursor.empty()) {
    emit(out, want == 1 ? caps_.underline_cursor : caps_.block_cursor);
    shape_ = want;
  }
}

bool ScreenWriter::blank_looks_cleared(uint8_t a, bool mono) const {
  if (mono || colours_ == 0) return (a & 0x77) != 0x70 && (a & 0x77) != 0x01;
  return (a & 0x70) == 0;
}

// Each row without its tail of blanks that look as the terminal's own, and
// no rows after the last that shows anything, so that nothing blank wraps
// or scrolls the text away. A row longer than the terminal's width breaks
// at its last blank that fits, as text wraps, and a word longer than a line
// at the edge.
std::string ScreenWriter::as_text(const Screen& s) const {
  std::string text = caps_.alternate_ready;
  bool alternate = false;
  const auto empty = [&](int r, int col) {
    const auto i = static_cast<std::size_t>(r * Screen::cols + col);
    const uint8_t a = s.attr_at(i), ch = s.char_at(i);
    return blank_looks_cleared(a, s.mono) &&
           (blank(a, s.mono) || ch == ' ' || ch == 0x00 || ch == 0xFF);
  };
  std::array<int, Screen::rows> ends{};
  int rows = 0;
  for (int r = 0; r < Screen::rows; ++r) {
    int& end = ends[static_cast<std::size_t>(r)];
    for (end = Screen::cols; end > 0 && empty(r, end - 1); --end) {
    }
    if (end > 0) rows = r + 1;
  }
  // Where the last cell wraps as soon as it is written, a line one short of
  // it, so that its line end makes no empty line.
  const int width = std::max(1, cols_ - (caps_.last_cell_scrolls ? 1 : 0));
  for (int r = 0; r < rows; ++r) {
    const int end = ends[static_cast<std::size_t>(r)];
    for (int from = 0;;) {
      int to = end, next = end;
      if (end - from > width) {
        int cut = from + width;  // a blank just past the line's last cell will do
        while (cut > from && !empty(r, cut)) --cut;
        to = next = cut > from ? cut : from + width;
        while (to > from && empty(r, to - 1)) --to;
        while (next < end && empty(r, next)) ++next;
      }
      int last = -1;
      for (int col = from; col < to; ++col) {
        const auto i = static_cast<std::size_t>(r * Screen::cols + col);
        const uint8_t a = s.attr_at(i);
        if (a != last) {
          text += sgr(a, s.mono);
          alternate = alternate && !caps_.plain_leaves_alternate;
        }
        last = a;
        put_glyph(blank(a, s.mono) ? ' ' : s.char_at(i), alternate, text);
      }
      // Attributes off before the line ends, so no colour runs on past it.
      if (to > from) {
        text += caps_.plain;
        alternate = alternate && !caps_.plain_leaves_alternate;
      }
      // A piece of nothing but blanks between two of text makes no line.
      if (to > from || next >= end) text += caps_.line_end;
      if (next >= end) break;
      from = next;
    }
  }
  if (alternate) text += caps_.alternate_off;
  return text;
}

}  // namespace corvana::host
