// From the emulated screen to the bytes that show it on a terminal, given the
// strings of the terminal's capabilities: only the cells that differ from
// what the terminal shows are sent, so a typed character costs about a byte.
// A terminal smaller than the screen shows a window of its own size onto it,
// which follows the cursor.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "pc/headless_front_end.h"
#include "pc/machine.h"

namespace corvana::host {

// One picture of the emulated screen: the machine's snapshot of the page on
// view and its cursor (hidden also where it lies off the screen), and how its
// attributes look.
struct Screen : pc::Snapshot {
  static constexpr int rows = 25, cols = 80;
  static constexpr std::size_t size = rows * cols;  // cells, row by row
  bool mono = false;  // video mode 7: attributes as a monochrome monitor shows them

  // Blanks of attribute 07, the cursor at the top left in its usual shape.
  Screen() {
    for (std::size_t i = 0; i < size; ++i) {
      cells[2 * i] = ' ';
      cells[2 * i + 1] = 0x07;
    }
    start = 6;
    end = 7;
  }
  static Screen of(const pc::Machine& m);  // the page on view
  uint8_t char_at(std::size_t i) const { return cells[2 * i]; }
  uint8_t attr_at(std::size_t i) const { return cells[2 * i + 1]; }
};

// What the terminal can do, as the strings that do it, fetched beforehand;
// an empty string where it cannot.
struct Capabilities {
  std::string plain;  // every attribute off
  std::string bold, blink, underline, reverse;
  // The terminal's colours, none, 8 (bright ones by bold) or 16, and what
  // makes colour n the foreground or the background; asked only for the
  // colours a screen shows, each once.
  int colours = 0;
  std::function<std::string(int n, bool background)> colour;
  std::function<std::string(int row, int col)> move;  // from 0
  std::string left;                                   // one cell to the left
  // Along the cursor's row: n cells left or right, or to a column from 0.
  std::function<std::string(int n)> left_by, right_by, column;
  std::string hide_cursor, show_cursor, underline_cursor, block_cursor;
  std::string clear;
  // Clearing fills with the background colour set, not the terminal's own;
  // without it, attribute 07 is drawn in the terminal's own colours.
  bool clear_keeps_background = false;
  // Auto margins that wrap as soon as the last cell is written, where the
  // bottom right cell scrolls the screen unless wrapping is turned off.
  bool last_cell_scrolls = false;
  std::string wrap_off, wrap_on;
  // Where the terminal has a title that it can give back: what starts and
  // ends a title of ours, and what shows the terminal's own again. Empty
  // elsewhere.
  std::string title_start, title_end, title_off;
  std::array<std::string, 256> glyphs;  // each code page 437 character as the terminal shows it
  // The characters whose glyph is in the terminal's alternate character set
  // (its line drawing), what shifts into that set and out of it, what makes
  // it ready for that (sent before the first shift, once out of the
  // alternate screen too), and whether every attribute off also shifts out.
  std::array<bool, 256> alternate{};
  std::string alternate_on, alternate_off, alternate_ready;
  bool plain_leaves_alternate = false;
  // What ends a line of the text left once the program has ended, when the
  // terminal has its own modes back: a newline alone where they turn it
  // into a carriage return and a newline.
  std::string line_end = "\r\n";
};

// Each code page 437 character as a terminal shows it: in UTF-8 where the
// locale can show it in one cell, in plain ASCII otherwise.
std::array<std::string, 256> terminal_glyphs(bool utf8);
// Draws the line characters, single and double alike, in the terminal's
// alternate character set where `acsc` (the description's pairs of a
// line-drawing name and the character that draws it) gives them.
void use_alternate_set(Capabilities& c, std::string_view acsc);

class ScreenWriter {
 public:
  // Below this size a window onto the screen would show too little of it to
  // work in: a notice shows instead.
  static constexpr int min_rows = 10, min_cols = 40;

  explicit ScreenWriter(Capabilities caps);
  // On a terminal larger than the screen, the screen shows in its middle
  // rather than at its top left corner (from the next start_over).
  void centre(bool on) { centred_ = on; }

  // The terminal is cleared and has this size. A cleared cell looks as a
  // blank of attribute 07 does (where the clear fills with the terminal's own
  // colours, attribute 07 is drawn in them), so the next show() writes only
  // the cells that are not such blanks; every cell where the terminal cannot
  // clear.
  void start_over(int rows, int cols, std::string& out);
  // Appends what makes the terminal show `s` (or a notice where it is too
  // small for it), and leaves the terminal writing in the style of the cell
  // under the cursor, where a typed character shows next. On a terminal
  // smaller than the screen the window onto it moves only as far as it takes
  // to hold the cursor's cell: a shown cursor's, and at rest (the program
  // waits for a key) a hidden one's too; an animation moves a hidden cursor
  // and the window keeps still for it. A mark at its right edge, off the
  // cursor's row, or the terminal's title tells that part of the screen is
  // hidden.
  void show(const Screen& s, std::string& out, bool at_rest = false);
  bool too_small() const { return rows_ < min_rows || cols_ < min_cols; }
  // The terminal shows its own title again (it was stopped and continued).
  void title_given_back() { title_.clear(); }
  // The screen as lines of text with colours, for the terminal's ordinary
  // screen once the program has ended, as they read in the terminal's width.
  std::string as_text(const Screen& s) const;

 private:
  // How one attribute byte looks: whether it shows its cells blank
  // (monochrome's invisible attributes), and from plain the terminal's modes
  // and colours for it, made when an attribute is first drawn.
  bool blank(uint8_t attr, bool mono) const;
  // Whether a blank in it looks as a cleared cell of the terminal's own
  // colours: no background colour, reverse or underline shows.
  bool blank_looks_cleared(uint8_t attr, bool mono) const;
  const std::string& sgr(uint8_t attr, bool mono) const;
  std::string make_sgr(uint8_t attr, bool mono) const;
  const std::string& colour(int n, bool background) const;
  void emit(std::string& out, const std::string& capability) const;
  void forget(std::string& out);
  void clear(std::string& out);
  std::string way_to(int row, int col) const;
  void move_to(int row, int col, std::string& out);
  void skip_to(int row, int col, std::string& out);
  void set_cursor_shown(bool on, std::string& out);
  void put_glyph(uint8_t ch, bool& alternate, std::string& out) const;
  void notice(std::string& out);
  void set_title(const std::string& text, std::string& out);
  void paint(const Screen& s, std::string& out, bool at_rest);

  Capabilities caps_;
  int colours_ = 0;  // 0, 8 or 16
  // Made when first asked for: [monochrome][attribute], [background][colour].
  mutable std::array<std::array<std::unique_ptr<std::string>, 256>, 2> sgrs_;
  mutable std::array<std::array<std::optional<std::string>, 16>, 2> colour_strings_;
  int rows_ = 24, cols_ = 80;  // the terminal's size
  int top_ = 0, left_ = 0;     // the screen's cell in its top left corner
  // Where the view starts on a larger terminal: all cells and moves above
  // are the view's, and only the addresses sent are the terminal's.
  bool centred_ = false;
  int margin_top_ = 0, margin_left_ = 0;
  // The terminal as this side last left it: each cell's character, attribute
  // and monochrome bit (`unknown` until written), by its place on the
  // terminal; where its cursor is (-1: not known), the style it writes in,
  // the cell written last (-1: none since the terminal was cleared or the
  // window moved), whether and how the cursor shows, whether the notice
  // shows, the title.
  static constexpr uint32_t unknown = 0xFFFFFFFF;
  std::array<uint32_t, Screen::size> on_screen_{};
  int at_row_ = -1, at_col_ = -1;
  int written_row_ = -1, written_col_ = -1;
  uint32_t style_now_ = unknown;
  bool alternate_ = false;  // shifted into the alternate character set
  int cursor_shows_ = -1;
  int shape_ = 0;  // 1 underline, 2 block, 0 not set yet
  bool notice_shown_ = false;
  std::string title_;
  // What a picture's cells change of the above, kept to try another way.
  struct Drawn {
    std::array<uint32_t, Screen::size> cells;
    int at_row, at_col, written_row, written_col;
    uint32_t style;
    bool alternate;
  };
  Drawn drawn() const;
  void restore(const Drawn& d);
};

}  // namespace corvana::host
