// The bytes the screen writer sends a terminal for a change of the emulated
// screen, on terminals described by their capability strings: a screen as
// it was, the screen as it is now, and exactly what must go out between.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "case_names.h"
#include "host/terminal/screen_writer.h"

namespace {

using corvana::host::Capabilities;
using corvana::host::Screen;
using corvana::host::ScreenWriter;

std::string cursor_address(int row, int col) {
  return "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(col + 1) + "H";
}

// Sixteen colours, a one-left string, cursor visibility and shapes, auto
// margins that wait at the last column, a clear that fills with the
// background colour set.
Capabilities xterm_like() {
  Capabilities c;
  c.plain = "\x1b[m";
  c.bold = "\x1b[1m";
  c.blink = "\x1b[5m";
  c.underline = "\x1b[4m";
  c.reverse = "\x1b[7m";
  c.colours = 16;
  c.colour = [](int n, bool background) {
    return "\x1b[" + std::to_string((background ? 40 : 30) + (n < 8 ? n : 60 + n - 8)) + "m";
  };
  c.move = cursor_address;
  c.left = "\b";
  c.hide_cursor = "\x1b[?25l";
  c.show_cursor = "\x1b[?25h";
  c.underline_cursor = "\x1b[3 q";
  c.block_cursor = "\x1b[1 q";
  c.clear = "\x1b[H\x1b[2J";
  c.clear_keeps_background = true;
  c.wrap_off = "\x1b[?7l";
  c.wrap_on = "\x1b[?7h";
  c.glyphs = corvana::host::terminal_glyphs(false);
  c.glyphs[0xC4] = "\xE2\x94\x80";
  return c;
}

// Eight colours, and a last cell that scrolls unless wrapping is turned off.
Capabilities eight_colours() {
  Capabilities c = xterm_like();
  c.colours = 8;
  c.last_cell_scrolls = true;
  return c;
}

// No colour, no blink, no one-left string, no cursor strings; a last cell
// that scrolls and no way to turn wrapping off.
Capabilities minimal() {
  Capabilities c;
  c.plain = "\x1b[m";
  c.bold = "\x1b[1m";
  c.underline = "\x1b[4m";
  c.reverse = "\x1b[7m";
  c.move = cursor_address;
  c.clear = "\x1b[H\x1b[J";
  c.last_cell_scrolls = true;
  c.glyphs = corvana::host::terminal_glyphs(false);
  return c;
}

void put(Screen& s, int row, int col, std::string_view text, uint8_t attr) {
  for (char ch : text) {
    const auto i = static_cast<std::size_t>(row * Screen::cols + col++);
    s.cells.at(2 * i) = static_cast<uint8_t>(ch);
    s.cells.at(2 * i + 1) = attr;
  }
}

void cursor(Screen& s, int row, int col) {
  s.row = static_cast<uint8_t>(row);
  s.col = static_cast<uint8_t>(col);
}

// An input field in black on white on row 10, with `text` typed and the
// cursor at `at`.
std::function<void(Screen&)> field(std::string_view text, int at) {
  return [text, at](Screen& s) {
    put(s, 10, 20, std::string(20, ' '), 0x70);
    put(s, 10, 20, text, 0x70);
    cursor(s, 10, 20 + at);
  };
}

// Rows first..last of a screen in one style, as a terminal that knows
// nothing of them is sent them.
std::string blank_rows(int first, int last, std::size_t last_row_width = 80,
                       std::size_t width = 80) {
  std::string s;
  for (int r = first; r <= last; ++r) {
    s += "\x1b[" + std::to_string(r + 1) + ";1H" +
         std::string(r == 24 ? last_row_width : width, ' ');
  }
  return s;
}

// xterm's moves along a row as well: by a count either way, and to a column.
Capabilities relative_moves() {
  Capabilities c = xterm_like();
  c.left_by = [](int n) { return "\x1b[" + std::to_string(n) + "D"; };
  c.right_by = [](int n) { return "\x1b[" + std::to_string(n) + "C"; };
  c.column = [](int col) { return "\x1b[" + std::to_string(col + 1) + "G"; };
  c.glyphs[0xC4] = "\xE2\x94\x80";
  return c;
}

// A terminal whose clear fills with its own colours, as tmux and screen say.
Capabilities clear_takes_own_colours() {
  Capabilities c = xterm_like();
  c.clear_keeps_background = false;
  return c;
}

// A terminal that cannot clear.
Capabilities no_clear() {
  Capabilities c = xterm_like();
  c.clear.clear();
  return c;
}

// A terminal with a title, set by an operating system command, and its own
// title given back from the title stack.
Capabilities titled() {
  Capabilities c = xterm_like();
  c.title_start = "\x1b]2;";
  c.title_end = "\a";
  c.title_off = "\x1b[23;0;0t\x1b[22;0;0t";
  return c;
}

// xterm's line drawing: the set shifted in by designating it, and an
// attribute reset that does not leave it.
Capabilities line_drawing() {
  Capabilities c = xterm_like();
  c.glyphs = corvana::host::terminal_glyphs(false);
  corvana::host::use_alternate_set(c, "``aaffggjjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~");
  c.alternate_on = "\x1b(0";
  c.alternate_off = "\x1b(B";
  return c;
}

// The same with the reset of every attribute leaving the set, as xterm's does.
Capabilities line_drawing_left_by_reset() {
  Capabilities c = line_drawing();
  c.plain = "\x1b(B\x1b[m";
  c.plain_leaves_alternate = true;
  return c;
}

// A single and a double frame's corners and edges, row 2 a frame's top and
// row 3 its sides around text.
std::function<void(Screen&)> frames(uint8_t top_attr = 0x07) {
  return [top_attr](Screen& s) {
    put(s, 2, 0, "\xDA\xC4\xC4\xBF\xC9\xCD\xBB", top_attr);
    put(s, 3, 0,
        "\xB3"
        "ab\xB3\xBA \xBA",
        0x07);
    put(s, 4, 0, "\xC0\xD9 \xC8\xBC", 0x07);
  };
}

const std::string plain_style = "\x1b[m\x1b[37m\x1b[40m", mark_style = "\x1b[m\x1b[30m\x1b[47m";

// Row 23 holds a Y and row 24 a Z, the cursor stands on `row`.
std::function<void(Screen&)> rows_23_24(int row) {
  return [row](Screen& s) {
    put(s, 23, 0, "Y", 0x07);
    put(s, 24, 0, "Z", 0x07);
    cursor(s, row, 0);
  };
}

// Sixty cells of text on every other row from row 0 to row 22, a Z on row
// 24, the cursor on `row`.
std::function<void(Screen&)> striped(int row) {
  return [row](Screen& s) {
    for (int r = 0; r <= 22; r += 2) put(s, r, 0, std::string(60, 'x'), 0x07);
    put(s, 24, 0, "Z", 0x07);
    cursor(s, row, 0);
  };
}

struct Case {
  Capabilities caps;
  std::function<void(Screen&)> before;  // empty: the terminal was just cleared
  std::function<void(Screen&)> after;
  std::string bytes;
  int term_rows = 25, term_cols = 80;
  bool at_rest = false;  // the second picture is shown as the program waits for a key
};

TEST(ScreenWriter, SendsWhatTheTerminalLacksOfTheScreen) {
  const auto nothing = [](Screen&) {};
  const Case cases[] = {
      // Unchanged cells, style or cursor sent again.
      {xterm_like(), field("ab", 2), field("ab", 2), ""},
      // A first paint on a terminal that cannot clear that leaves a cell unwritten or the cursor
      // unset: every row from its start, the style changed only where the attribute does, the
      // cursor shown in its shape.
      {no_clear(), nullptr,
       [](Screen& s) {
         put(s, 0, 0, "Hi", 0x1F);
         cursor(s, 0, 2);
       },
       plain_style + "\x1b[1;1H\x1b[m\x1b[97m\x1b[44mHi" + plain_style + std::string(78, ' ') +
           blank_rows(1, 24) + "\x1b[1;3H\x1b[?25h\x1b[3 q"},
      // The bottom right cell written where that scrolls the whole screen a row.
      {minimal(), nullptr,
       [](Screen& s) {
         put(s, 24, 79, "Z", 0x07);
         cursor(s, 12, 40);
       },
       "\x1b[m\x1b[H\x1b[J\x1b[13;41H"},
      // A terminal whose clear keeps the background painted blank by blank after the clear, or a
      // blank of another colour taken for cleared.
      {xterm_like(), nullptr,
       [](Screen& s) {
         put(s, 0, 0, "Hi", 0x1F);
         put(s, 24, 0, " ", 0x70);
         cursor(s, 0, 2);
       },
       plain_style + "\x1b[H\x1b[2J\x1b[1;1H\x1b[m\x1b[97m\x1b[44mHi\x1b[25;1H" + mark_style + " " +
           plain_style + "\x1b[1;3H\x1b[?25h\x1b[3 q"},
      // A terminal whose clear fills with its own colours painted blank by blank (2,270 bytes a
      // first screen): grey on black is drawn in those colours, text and blanks alike, so the
      // clear leaves what attribute 07 shows.
      {clear_takes_own_colours(), nullptr,
       [](Screen& s) {
         put(s, 0, 0, "Hi", 0x1F);
         put(s, 1, 0, "ok", 0x07);
         cursor(s, 0, 2);
       },
       "\x1b[m\x1b[H\x1b[2J\x1b[1;1H\x1b[m\x1b[97m\x1b[44mHi\x1b[2;1H\x1b[mok\x1b[1;3H\x1b[?"
       "25h\x1b[3 q"},
      // One echoed character in a field costs more than its 1 byte.
      {xterm_like(), field("", 0), field("X", 1), "X"},
      // The next one, typed over the field's old text, costs more than its 1 byte.
      {xterm_like(), field("Xbc", 1), field("XYc", 2), "Y"},
      // A backspace that moves the cursor by address instead of one cell left: 3 bytes.
      {xterm_like(), field("XY", 2), field("X", 1), "\b \b"},
      // The rest of a field after a deletion written, then the cursor back by its address where a
      // few cells left are shorter: 13 bytes a Backspace.
      {relative_moves(), field("abcdef", 3), field("abdef", 2), "\bdef \b\b\b\b"},
      // Six cells back by a count rather than one at a time, or by the address.
      {relative_moves(), field("abcdefghij", 3), field("abdefghij", 2), "\bdefghij \x1b[8D"},
      // A move along the row to the right by its address where a count is shorter.
      {relative_moves(), nothing,
       [](Screen& s) {
         put(s, 0, 0, "ab", 0x07);
         put(s, 0, 12, "c", 0x07);
       },
       "ab\x1b[10Cc\x1b[1G"},
      // A count where the column is shorter.
      {relative_moves(), nothing,
       [](Screen& s) {
         put(s, 0, 70, "a", 0x07);
         cursor(s, 0, 2);
       },
       "\x1b[70Ca\x1b[3G"},
      // Cells written again to go on along the row where that is more bytes than a move: line
      // characters of three bytes each.
      {relative_moves(),
       [](Screen& s) {
         put(s, 5, 0,
             "a\xC4\xC4"
             "b",
             0x07);
       },
       [](Screen& s) {
         put(s, 5, 0,
             "A\xC4\xC4"
             "B",
             0x07);
       },
       "\x1b[6;1HA\x1b[2CB\x1b[1;1H"},
      // A one-left string used where the terminal has none.
      {minimal(), field("XY", 2), field("X", 1), "\x1b[11;22H \x1b[11;22H"},
      // A cursor move that sends cells or styles.
      {xterm_like(), nothing, [](Screen& s) { cursor(s, 12, 40); }, "\x1b[13;41H"},
      // The cursor put on a field without its style, so a typed character shows in the wrong
      // colours.
      {xterm_like(),
       [](Screen& s) {
         field("", 0)(s);
         cursor(s, 0, 0);
       },
       field("", 0), "\x1b[m\x1b[30m\x1b[47m\x1b[11;21H"},
      // Cells compared by their character alone, missing a change of attribute.
      {xterm_like(), [](Screen& s) { put(s, 3, 5, "A", 0x07); },
       [](Screen& s) { put(s, 3, 5, "A", 0x1F); },
       "\x1b[4;6H\x1b[m\x1b[97m\x1b[44mA\x1b[m\x1b[37m\x1b[40m\x1b[1;1H"},
      // PC colour numbers sent as they are (the PC's blue is the terminal's 4), bright or blink
      // lost.
      {xterm_like(), nothing,
       [](Screen& s) {
         put(s, 3, 0, "Y", 0x1E);
         put(s, 3, 1, "B", 0x8C);
       },
       "\x1b[4;1H\x1b[m\x1b[93m\x1b[44mY\x1b[m\x1b[5m\x1b[91m\x1b[40mB\x1b[m\x1b[37m\x1b[40m\x1b[1;"
       "1H"},
      // A bright colour asked of a terminal of eight instead of bold.
      {eight_colours(), nothing, [](Screen& s) { put(s, 3, 0, "Y", 0x1E); },
       "\x1b[4;1H\x1b[m\x1b[1m\x1b[33m\x1b[44mY\x1b[m\x1b[37m\x1b[40m\x1b[1;1H"},
      // Without colour: reverse, underline and bright as modes; invisible text sent as itself.
      {minimal(), nothing,
       [](Screen& s) {
         put(s, 3, 0, "Rev", 0x70);
         put(s, 3, 4, "Und", 0x01);
         put(s, 3, 8, "Hid", 0x00);
         put(s, 3, 12, "Bri", 0x0F);
       },
       "\x1b[4;1H\x1b[m\x1b[7mRev\x1b[4;5H\x1b[m\x1b[4mUnd\x1b[4;9H\x1b[m   "
       "\x1b[4;13H\x1b[m\x1b[1mBri"
       "\x1b[m\x1b[1;1H"},
      // A monochrome screen in the PC's colours: its underline attribute would show blue.
      {xterm_like(), [](Screen& s) { s.mono = true; },
       [](Screen& s) {
         s.mono = true;
         put(s, 3, 20, "under", 0x01);
         put(s, 3, 30, "hid", 0x00);
       },
       "\x1b[4;21H\x1b[m\x1b[4m\x1b[37m\x1b[40munder\x1b[4;31H\x1b[m\x1b[37m\x1b[40m   "
       "\x1b[m\x1b[37m\x1b[40m\x1b[1;1H"},
      // A cursor move where sending the two cells in between again is shorter.
      {xterm_like(), [](Screen& s) { put(s, 5, 10, "abcd", 0x07); },
       [](Screen& s) { put(s, 5, 10, "AbcD", 0x07); }, "\x1b[6;11HAbcD\x1b[1;1H"},
      // The cursor taken to stand past the last column once it is written: terminals differ there.
      {xterm_like(), nothing,
       [](Screen& s) {
         put(s, 5, 79, "E", 0x07);
         cursor(s, 5, 79);
       },
       "\x1b[6;80HE\x1b[6;80H"},
      // The bottom right cell written with wrapping on, scrolling the screen.
      {eight_colours(), nothing, [](Screen& s) { put(s, 24, 79, "Z", 0x07); },
       "\x1b[25;80H\x1b[?7lZ\x1b[?7h\x1b[1;1H"},
      // A code page 437 byte sent raw instead of the terminal's glyph for it.
      {xterm_like(), nothing, [](Screen& s) { put(s, 1, 0, "\xC4\xC4", 0x07); },
       "\x1b[2;1H\xE2\x94\x80\xE2\x94\x80\x1b[1;1H"},
      // A hidden cursor left showing.
      {xterm_like(), nothing, [](Screen& s) { s.hidden = true; }, "\x1b[?25l"},
      // A cursor from the top of the cell not shown as a block.
      {xterm_like(), nothing, [](Screen& s) { s.start = 0; }, "\x1b[1 q"},
      // A window onto too little of the screen, or a notice without a way on, or cut at the edge.
      {xterm_like(), nullptr, nothing,
       plain_style +
           "\x1b[H\x1b[2J\x1b[1;1HThis terminal (39x25) is too small for\x1b[2;1HCorvana: "
           "make it at least 40x10, best\x1b[3;1H80x25, or press Ctrl-C to stop.\x1b[?25l",
       25, 39},
      // The notice sent again at each draw, flickering.
      {xterm_like(), nothing, [](Screen& s) { put(s, 3, 0, "A", 0x07); }, "", 9, 80},
      // A terminal a row short given the notice, or a window without the mark of the hidden row 24.
      {xterm_like(), nullptr, rows_23_24(5),
       plain_style + "\x1b[H\x1b[2J\x1b[1;80H" + mark_style + "v\x1b[24;1H" + plain_style +
           "Y\x1b[6;1H\x1b[?25h\x1b[3 q",
       24},
      // A window that does not follow the cursor to row 24: all moves up a row, the mark points
      // up; or a move that writes the whole view again where only three cells differ.
      {xterm_like(), rows_23_24(5), rows_23_24(24),
       "\x1b[1;80H" + mark_style + "^\x1b[23;1H" + plain_style + "Y\x1b[24;1HZ\b", 24},
      // A move that writes every changed cell, blanks among them, where clearing and writing
      // only the text is fewer bytes: rows of text every other row, the window a row down.
      {xterm_like(), striped(5), striped(24),
       [] {
         std::string bytes = plain_style + "\x1b[H\x1b[2J\x1b[1;80H" + mark_style + "^\x1b[2;1H" +
                             plain_style + std::string(60, 'x');
         for (int r = 4; r <= 22; r += 2) bytes += cursor_address(r - 1, 0) + std::string(60, 'x');
         return bytes + "\x1b[24;1HZ\b";
       }(),
       24},
      // A window that moves before the cursor would leave it.
      {xterm_like(), rows_23_24(5), rows_23_24(23), "\x1b[24;1H", 24},
      // A window that follows writes made with the cursor hidden, as animations make them.
      {xterm_like(), rows_23_24(5),
       [](Screen& s) {
         rows_23_24(24)(s);
         s.hidden = true;
       },
       "\x1b[?25l", 24},
      // A window kept from the hidden cursor's row at a wait for a key (the tour's caption line
      // out of view), or moved for one off the screen.
      {xterm_like(), rows_23_24(5),
       [](Screen& s) {
         rows_23_24(24)(s);
         s.hidden = true;
       },
       "\x1b[1;80H" + mark_style + "^\x1b[23;1H" + plain_style + "Y\x1b[24;1HZ\x1b[?25l", 24, 80,
       true},
      {xterm_like(), rows_23_24(5),
       [](Screen& s) {
         rows_23_24(5)(s);
         cursor(s, 25, 0);
       },
       "\x1b[?25l", 24, 80, true},
      // The mark covering the cursor's row, or the hidden columns left unmarked; or the blanks of
      // a cleared terminal written again when the first picture moves the window off the corner.
      {xterm_like(), nullptr,
       [](Screen& s) {
         put(s, 0, 5, "BA", 0x07);
         cursor(s, 0, 75);
       },
       plain_style + "\x1b[H\x1b[2J\x1b[1;1HA\x1b[2;70H" + mark_style + "-" + plain_style +
           "\x1b[1;70H\x1b[?25h\x1b[3 q",
       25, 70},
      // Rows and columns hidden, only the rows marked (60x20 showed a down arrow alone).
      {xterm_like(), nullptr, [](Screen& s) { cursor(s, 0, 0); },
       plain_style + "\x1b[H\x1b[2J\x1b[2;59H" + mark_style + "v>" + plain_style +
           "\x1b[1;1H\x1b[?25h\x1b[3 q",
       20, 60},
      // Frames in ASCII where the terminal has a line-drawing set, a double line in an ASCII
      // stand-in,
      // or a shift for each line cell: one shift in for a run of them, one out before other text,
      // none for a cursor move, and the terminal left in its own set at the end of the picture.
      {line_drawing(), nothing, frames(),
       "\x1b[3;1H\x1b(0lqqklqk\x1b[4;1Hx\x1b(Bab\x1b(0xx\x1b[4;7Hx\x1b[5;1Hmj\x1b[5;4Hmj\x1b[1;"
       "1H\x1b(B"},
      // An attribute reset that leaves the set taken to keep it: a line cell after a change of
      // style
      // sent unshifted, as a letter.
      {line_drawing_left_by_reset(), nothing, frames(0x1F),
       "\x1b[3;1H\x1b(B\x1b[m\x1b[97m\x1b[44m\x1b(0lqqklqk\x1b[4;1H\x1b(B\x1b[m\x1b[37m\x1b["
       "40m\x1b("
       "0x\x1b(Bab\x1b(0xx\x1b[4;7Hx\x1b[5;1Hmj\x1b[5;4Hmj\x1b[1;1H\x1b(B"},
      // A terminal with a title given a mark over the screen instead of the title.
      {titled(), nullptr, nothing,
       plain_style +
           "\x1b[H\x1b[2J\x1b]2;Corvana: rows 1-24 and columns 1-80 of 80x25 in view\a\x1b[1;1H"
           "\x1b[?25h\x1b[3 q",
       24},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE("row " + std::to_string(i));
    const Case& c = cases[i];
    ScreenWriter writer(c.caps);
    std::string out;
    writer.start_over(c.term_rows, c.term_cols, out);
    if (c.before) {
      Screen before;
      c.before(before);
      writer.show(before, out);
      out.clear();
    }
    Screen after;
    c.after(after);
    writer.show(after, out, c.at_rest);
    EXPECT_EQ(out, c.bytes);
  }
}

// What a terminal of `rows` x `cols` shows of `bytes` sent by the writer:
// text placed by cursor addresses, other sequences leaving the view as it
// is; `spilled` when a character would land past an edge.
std::vector<std::string> terminal_rows(std::string_view bytes, int rows, int cols, bool* spilled) {
  std::vector<std::string> shown(static_cast<std::size_t>(rows));
  int r = 0, c = 0;
  *spilled = false;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == ']') {
      i = bytes.find('\a', i);
      if (i == std::string_view::npos) break;
    } else if (bytes[i] == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == '[') {
      std::size_t end = i + 2;
      while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7E)) ++end;
      if (end < bytes.size() && bytes[end] == 'H') {
        const std::string params(bytes.substr(i + 2, end - i - 2));
        r = c = 0;
        if (const std::size_t semi = params.find(';'); semi != std::string::npos) {
          r = std::stoi(params.substr(0, semi)) - 1;
          c = std::stoi(params.substr(semi + 1)) - 1;
        }
      }
      i = end;
    } else if (static_cast<uint8_t>(bytes[i]) >= 0x20) {
      if (r < 0 || r >= rows || c < 0 || c >= cols) {
        *spilled = true;
        continue;
      }
      std::string& line = shown[static_cast<std::size_t>(r)];
      line.resize(std::max(line.size(), static_cast<std::size_t>(c + 1)), ' ');
      line[static_cast<std::size_t>(c++)] = bytes[i];
    }
  }
  return shown;
}

// The notice a terminal of `cols` x `rows` shows, row by row.
std::vector<std::string> notice_shown(int rows, int cols, bool* spilled) {
  ScreenWriter writer(xterm_like());
  std::string out;
  writer.start_over(rows, cols, out);
  writer.show(Screen{}, out);
  return terminal_rows(out, rows, cols, spilled);
}

// In every terminal too small for a window onto the screen the notice says
// what size would do and how to stop, within the terminal's edges: whole
// from 20x3 up, the most useful of its words below that, none of them cut.
// It asked for 80x25 where 40x10 works, its Ctrl-C was cut off at 20x3, and
// below that it was cut mid-phrase.
TEST(ScreenWriter, TheNoticeFitsEveryTerminalTooSmallForAWindow) {
  const std::string words_of_notice =
      " This terminal is too small for Corvana: make it at least 40x10, best 80x25, or press "
      "Ctrl-C to stop. Too small: 40x10 40x10. 80x25. stops. At Need small. ";
  for (int rows = 1; rows <= 30; ++rows) {
    for (int cols = 1; cols <= 90; ++cols) {
      if (rows >= ScreenWriter::min_rows && cols >= ScreenWriter::min_cols) continue;
      SCOPED_TRACE(std::to_string(cols) + "x" + std::to_string(rows));
      bool spilled = false;
      const std::vector<std::string> shown = notice_shown(rows, cols, &spilled);
      EXPECT_FALSE(spilled);
      std::string words;
      for (const std::string& line : shown) words += line + " ";
      ASSERT_FALSE(shown[0].empty());
      // Whole words only, from five columns up; the terminal's own size in brackets.
      std::istringstream in(words);
      for (std::string word; cols >= 5 && in >> word;) {
        EXPECT_TRUE(words_of_notice.find(" " + word + " ") != std::string::npos ||
                    (word.front() == '(' && word.back() == ')'))
            << word << " in " << words;
      }
      if (rows >= 3 && cols >= 20) {
        EXPECT_NE(words.find("at least 40x10, best 80x25"), std::string::npos) << words;
      }
      // How to stop wherever two rows of 13 columns or one of 24 hold it.
      if ((rows >= 2 && cols >= 13) || cols >= 24) {
        EXPECT_NE(words.find("Ctrl-C"), std::string::npos) << words;
      }
    }
  }
}

// The wording of the smallest terminals, row by row.
TEST(ScreenWriter, TheNoticeInTheSmallestTerminalsSaysTheMostUsefulWords) {
  struct {
    int cols, rows;
    std::vector<std::string> lines;
    const char* fault;
  } const sizes[] = {
      {20,
       3,
       {"Too small: at least", "40x10, best 80x25.", "Ctrl-C stops."},
       "the short form's Ctrl-C cut off"},
      {20, 2, {"Too small: at least", "40x10. Ctrl-C stops."}, "Ctrl-C lost on two rows"},
      {19, 2, {"At least 40x10.", "Ctrl-C stops."}, "'Too small: at least' and an empty row"},
      {13, 2, {"Too small.", "Ctrl-C stops."}, "Ctrl-C lost where its row holds it"},
      {12, 2, {"Too small.", "Need 40x10"}, "the size needed lost where it fits"},
      {19,
       3,
       {"Too small: at least", "40x10, best 80x25.", "Ctrl-C stops."},
       "a shorter wording taken where the short form fits"},
      {30, 1, {"At least 40x10. Ctrl-C stops."}, "one row cut mid-phrase"},
      {24, 1, {"Too small. Ctrl-C stops."}, "one row cut mid-phrase"},
      {22, 1, {"Too small. Need 40x10"}, "one row cut mid-phrase"},
      {10, 1, {"Need 40x10"}, "'Too small:', without the size needed"},
      {5, 1, {"40x10"}, "the size needed cut"},
      {3, 1, {"Too"}, "nothing in a terminal of three columns"},
  };
  for (const auto& size : sizes) {
    SCOPED_TRACE(std::to_string(size.cols) + "x" + std::to_string(size.rows) + ": " + size.fault);
    bool spilled = false;
    std::vector<std::string> shown = notice_shown(size.rows, size.cols, &spilled);
    while (!shown.empty() && shown.back().empty()) shown.pop_back();
    EXPECT_EQ(shown, size.lines);
  }
}

// The terminal's colour strings are made by its description's parameter
// strings, one call each: a start paid for all 32 before its first screen.
// Only the colours a screen shows are asked for, each once however many
// attributes and pictures use it.
TEST(ScreenWriter, AsksTheTerminalOnlyForTheColoursShownEachOnce) {
  Capabilities c = xterm_like();
  std::vector<std::pair<int, bool>> asked;
  c.colour = [&asked, colour = c.colour](int n, bool background) {
    asked.emplace_back(n, background);
    return colour(n, background);
  };
  ScreenWriter writer(c);
  std::string out;
  writer.start_over(25, 80, out);
  Screen s;
  put(s, 5, 0, "Which drive?", 0x07);
  put(s, 5, 42, "C", 0x0F);
  put(s, 6, 0, "Grey on blue", 0x17);
  cursor(s, 5, 42);
  writer.show(s, out, true);
  put(s, 5, 42, "D", 0x0F);
  writer.show(s, out);
  std::sort(asked.begin(), asked.end());
  // Grey (7) and bright white (15) in front; black (0) and blue (4 in the
  // terminal's order) behind.
  const std::vector<std::pair<int, bool>> colours = {{0, true}, {4, true}, {7, false}, {15, false}};
  EXPECT_EQ(asked, colours);
}

TEST(ScreenWriter, ATypedCharacterCostsAtMostTwoBytesDrawnAndDrawnAgainAtTheWait) {
  // Each key is drawn as the terminal front end draws it: once the program
  // has written it, and again when the program waits for the next key, where
  // the picture is the same and nothing is to go out.
  struct {
    const char* fault;
    std::function<void(Screen&)> first;
    std::vector<std::function<void(Screen&)>> keys;
    std::vector<std::string> bytes;  // of each key
  } const fields[] = {
      {"a field of one cell, the cursor past it: the picture drawn again at the wait turned "
       "to the style under the cursor, 33 bytes a character",
       [](Screen& s) {
         put(s, 5, 0, "Which drive?", 0x07);
         put(s, 5, 42, "C", 0x0F);
         cursor(s, 5, 42);
       },
       {[](Screen& s) {
          put(s, 5, 42, "D", 0x0F);
          cursor(s, 5, 43);
        },
        [](Screen& s) { put(s, 5, 42, "C", 0x0F); }, [](Screen& s) { put(s, 5, 42, "D", 0x0F); }},
       {"D", "\bC", "\bD"}},
      {"a character typed over the same one moved the cursor by its address, 8 bytes",
       field("123", 0),
       {field("123", 1), field("123", 2), field("124", 3)},
       {"1", "2", "4"}},
  };
  for (const auto& f : fields) {
    SCOPED_TRACE(f.fault);
    ScreenWriter writer(xterm_like());
    std::string out;
    writer.start_over(25, 80, out);
    Screen s;
    f.first(s);
    writer.show(s, out, true);
    std::vector<std::string> typed;
    for (const auto& key : f.keys) {
      key(s);
      out.clear();
      writer.show(s, out);
      writer.show(s, out, true);
      typed.push_back(out);
    }
    EXPECT_EQ(typed, f.bytes);
  }
}

// The screen left as text once the program has ended, as it reads in a
// terminal of `cols` columns without colours.
struct LastScreen {
  const char* name;
  const char* fault;
  int cols;
  std::string line_end;
  std::function<void(Screen&)> screen;
  std::string text;
  bool last_cell_scrolls = false;
};

void PrintTo(const LastScreen& c, std::ostream* os) { *os << c.name << ": " << c.fault; }

class LastScreenText : public ::testing::TestWithParam<LastScreen> {};

TEST_P(LastScreenText, ReadsInTheTerminalsWidth) {
  const LastScreen& c = GetParam();
  Capabilities caps = minimal();
  caps.line_end = c.line_end;
  caps.last_cell_scrolls = c.last_cell_scrolls;
  ScreenWriter writer(caps);
  std::string out;
  writer.start_over(25, c.cols, out);
  Screen s;
  c.screen(s);
  EXPECT_EQ(writer.as_text(s), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    , LastScreenText,
    ::testing::Values(
        LastScreen{"blank_tails_and_rows",
                   "every row written 80 cells wide and all 25 rows: at 60 columns each wrapped",
                   60, "\n",
                   [](Screen& s) {
                     put(s, 0, 0, "Hi", 0x07);
                     put(s, 2, 0, "ok", 0x07);
                   },
                   "\x1b[mHi\x1b[m\n\n\x1b[mok\x1b[m\n"},
        LastScreen{"carriage_return_where_modes_add_none",
                   "a newline alone where the terminal's modes do not return the carriage", 80,
                   "\r\n", [](Screen& s) { put(s, 0, 0, "Hi", 0x07); }, "\x1b[mHi\x1b[m\r\n"},
        LastScreen{"long_row_breaks_at_a_blank",
                   "a row wider than the terminal broken mid-word by the terminal's wrap", 20, "\n",
                   [](Screen& s) { put(s, 0, 0, "one two three four five six", 0x07); },
                   "\x1b[mone two three four\x1b[m\n\x1b[mfive six\x1b[m\n"},
        LastScreen{"word_longer_than_a_line", "a word with no blank to break at lost past the edge",
                   10, "\n", [](Screen& s) { put(s, 0, 0, "abcdefghijklmno", 0x07); },
                   "\x1b[mabcdefghij\x1b[m\n\x1b[mklmno\x1b[m\n"},
        LastScreen{"blanks_before_text_past_the_edge",
                   "the blanks before text beyond the width made a line of their own", 20, "\n",
                   [](Screen& s) { put(s, 0, 30, "bottom", 0x07); }, "\x1b[mbottom\x1b[m\n"},
        LastScreen{"a_bar_of_reverse_blanks",
                   "blanks that show, in reverse, taken for a blank tail and dropped", 80, "\n",
                   [](Screen& s) {
                     put(s, 0, 0, "ab", 0x07);
                     put(s, 0, 2, "   ", 0x70);
                   },
                   "\x1b[mab\x1b[m\x1b[7m   \x1b[m\n"},
        LastScreen{"a_line_as_wide_as_the_terminal",
                   "a line of the terminal's width broken though it fits", 10, "\n",
                   [](Screen& s) { put(s, 0, 0, "abcdefghij", 0x07); }, "\x1b[mabcdefghij\x1b[m\n"},
        LastScreen{"last_cell_wraps_at_once",
                   "a line of the terminal's width where its last cell wraps at once: an empty "
                   "line after it",
                   10, "\n", [](Screen& s) { put(s, 0, 0, "abcdefghij", 0x07); },
                   "\x1b[mabcdefghi\x1b[m\n\x1b[mj\x1b[m\n", true}),
    corvana::testing::row_name);

}  // namespace
