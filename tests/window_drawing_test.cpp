// Frames, corner brackets, shadows and repaints as the screen shows them,
// checked cell by cell, character and attribute, over a patterned screen.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <vector>

#include "console/console.h"
#include "library_case.h"
#include "patterned_screen.h"
#include "screen/screen_state.h"
#include "window/window.h"

namespace corvana::testing {
namespace {

struct Cell {
  uint8_t ch, attr;
  bool operator==(const Cell&) const = default;
};
using Screen = std::array<std::array<Cell, 80>, 25>;

Cell pattern(int r, int c) { return {pattern_ch(r, c), pattern_attr(r, c)}; }

class Drawing : public LibraryCase {
 protected:
  void SetUp() override {
    LibraryCase::SetUp();
    fresh();
  }

  // A new machine with the patterned screen, the save buffer and the palette;
  // each case of a table starts from one.
  void fresh() {
    start("", paint_pattern);
    for (int r = 0; r < 25; ++r) {
      for (int c = 0; c < 80; ++c) expected[r][c] = pattern(r, c);
    }
    vid_set_cursor(12, 40);
  }

  // Compares the whole displayed screen with `expected`, naming the first
  // cells that differ.
  void expect_screen(const char* what) {
    int shown = 0;
    for (int r = 0; r < 25; ++r) {
      for (int c = 0; c < 80; ++c) {
        const Cell got{ch(r, c), attr(r, c)};
        if (got == expected[r][c] || ++shown > 8) continue;
        ADD_FAILURE() << what << ": cell (" << r << ", " << c << ") is " << int{got.ch} << "/"
                      << std::hex << int{got.attr} << ", expected " << std::dec
                      << int{expected[r][c].ch} << "/" << std::hex << int{expected[r][c].attr};
      }
    }
  }
  void expect_cursor(int16_t row, int16_t col) {
    int16_t r = -1, c = -1;
    vid_get_cursor(&r, &c);
    EXPECT_EQ(r, row);
    EXPECT_EQ(c, col);
  }
  void set(int r, int c, uint8_t character, uint8_t attribute) {
    expected[r][c] = {character, attribute};
  }

  Screen expected;
};

// The frame pieces in the order top-left, horizontal, top-right, vertical,
// bottom-left, bottom-right.
using Pieces = std::array<uint8_t, 6>;
constexpr Pieces single_line{218, 196, 191, 179, 192, 217};
constexpr Pieces double_line{201, 205, 187, 186, 200, 188};

TEST_F(Drawing, FrameOfThreeRowsInSingleLine) {
  set_cursor_kind(2);
  EXPECT_EQ(draw_frame(5, 10, 7, 30, 0x1E, 1), 1);
  set(5, 10, 218, 0x1E);
  for (int c = 11; c <= 29; ++c) set(5, c, 196, 0x1E);  // nineteen
  set(5, 30, 191, 0x1E);
  set(6, 10, 179, 0x1E);
  set(6, 30, 179, 0x1E);
  set(7, 10, 192, 0x1E);
  for (int c = 11; c <= 29; ++c) set(7, c, 196, 0x1E);
  set(7, 30, 217, 0x1E);
  expect_screen("single-line frame");
  expect_cursor(12, 40);
  EXPECT_EQ(get_cursor_kind(), 2);
}

TEST_F(Drawing, FrameStylesChooseThePieces) {
  struct Case {
    int16_t style;
    Pieces pieces;
  } cases[] = {
      {0, {32, 32, 32, 32, 32, 32}},         // style 0 is a frame of blanks, not no frame
      {2, double_line},                      // double line
      {42, {42, 42, 42, 42, 42, 42}},        // any other style is its character
      {0x0141, {65, 65, 65, 65, 65, 65}},    // only the low byte names the character
      {-1, {255, 255, 255, 255, 255, 255}},  // a negative style is still a character
  };
  for (const Case& k : cases) {
    fresh();
    draw_frame(2, 3, 6, 8, 0x4F, k.style);
    const Pieces& p = k.pieces;
    set(2, 3, p[0], 0x4F);
    set(2, 8, p[2], 0x4F);
    set(6, 3, p[4], 0x4F);
    set(6, 8, p[5], 0x4F);
    for (int c = 4; c <= 7; ++c) set(2, c, p[1], 0x4F), set(6, c, p[1], 0x4F);
    for (int r = 3; r <= 5; ++r) set(r, 3, p[3], 0x4F), set(r, 8, p[3], 0x4F);
    expect_screen(std::to_string(k.style).c_str());
  }
}

TEST_F(Drawing, NarrowFramesShowTheLaterPieces) {
  struct Case {
    int16_t top, left, bottom, right;
    std::vector<std::array<int, 3>> cells;  // row, column, character
  } cases[] = {
      // a 2 x 2 frame has no edges, only its four corners
      {3, 3, 4, 4, {{3, 3, 218}, {3, 4, 191}, {4, 3, 192}, {4, 4, 217}}},
      // one row high: the bottom pieces overwrite the top ones
      {8, 2, 8, 5, {{8, 2, 192}, {8, 3, 196}, {8, 4, 196}, {8, 5, 217}}},
      // one column wide: the right-hand pieces overwrite the left-hand ones
      {10, 7, 13, 7, {{10, 7, 191}, {11, 7, 179}, {12, 7, 179}, {13, 7, 217}}},
      // a single cell ends as the bottom-right corner
      {20, 20, 20, 20, {{20, 20, 217}}},
  };
  for (const Case& k : cases) {
    fresh();
    draw_frame(k.top, k.left, k.bottom, k.right, 0x5A, 1);
    for (const auto& [r, c, character] : k.cells) set(r, c, static_cast<uint8_t>(character), 0x5A);
    expect_screen("narrow frame");
    expect_cursor(12, 40);
  }
}

// The cells of corner brackets: each corner with arms of up to 5 cells
// across and 2 down, all in one attribute.
void expect_brackets(Screen& s, int top, int left, int bottom, int right, const Pieces& p,
                     uint8_t a) {
  const int w = std::min(right - left - 1, 5), h = std::min(bottom - top - 1, 2);
  for (int i = 1; i <= w; ++i) {
    s[top][left + i] = s[top][right - i] = s[bottom][left + i] = s[bottom][right - i] = {p[1], a};
  }
  for (int i = 1; i <= h; ++i) {
    s[top + i][left] = s[top + i][right] = s[bottom - i][left] = s[bottom - i][right] = {p[3], a};
  }
  s[top][left] = {p[0], a};
  s[top][right] = {p[2], a};
  s[bottom][left] = {p[4], a};
  s[bottom][right] = {p[5], a};
}

TEST_F(Drawing, CornersOfTheWholeScreenAreBracketsOnly) {
  // The bracket takes its background from the cell at the top-left corner.
  vid_write_run(0, 0, 1, 'x', 0x35);
  EXPECT_EQ(draw_corners(0, 0, 24, 79, 0x4E, 2), 1);
  expect_brackets(expected, 0, 0, 24, 79, double_line, 0x3E);
  EXPECT_EQ(expected[0][5].ch, 205);
  EXPECT_EQ(expected[0][6], pattern(0, 6));
  EXPECT_EQ(expected[3][0], pattern(3, 0));
  expect_screen("double-line brackets");
  expect_cursor(24, 79);  // after the last piece, the bottom-right arm
}

TEST_F(Drawing, CornersMeetUpToTwelveColumnsAndSixRows) {
  struct Case {
    int16_t top, left, bottom, right, style;
    Pieces pieces;
    int gap_row, gap_col;  // a cell of the frame's line left open, or -1
  } cases[] = {
      {2, 2, 7, 13, 1, single_line, -1, -1},  // 6 x 12: the arms meet, a whole frame
      {2, 2, 7, 13, 0, single_line, -1, -1},  // style 0 is single line here, not blanks
      {2, 2, 7, 14, 1, single_line, 2, 8},    // 13 wide: a gap in the top and bottom edges
      {2, 2, 8, 13, 2, double_line, 5, 2},    // 7 high: a gap in the side edges
      {4, 4, 5, 5, 42, {42, 42, 42, 42, 42, 42}, -1, -1},  // 2 x 2: corners alone
  };
  for (const Case& k : cases) {
    fresh();
    draw_corners(k.top, k.left, k.bottom, k.right, 0x4E, k.style);
    const uint8_t merged = static_cast<uint8_t>((pattern(k.top, k.left).attr & 0xF0) | 0x0E);
    expect_brackets(expected, k.top, k.left, k.bottom, k.right, k.pieces, merged);
    if (k.gap_row >= 0) {
      EXPECT_EQ(expected[k.gap_row][k.gap_col], pattern(k.gap_row, k.gap_col));
    } else {
      for (int c = k.left; c <= k.right; ++c) {
        EXPECT_NE(expected[k.top][c], pattern(k.top, c)) << c;
      }
      for (int r = k.top; r <= k.bottom; ++r) {
        EXPECT_NE(expected[r][k.left], pattern(r, k.left)) << r;
      }
    }
    expect_screen("corner brackets");
  }
}

TEST_F(Drawing, MergeTakesTheBackgroundFromTheScreen) {
  struct Case {
    uint8_t attr, under, merged;
    int16_t result;
  } cases[] = {
      {0x1E, 0x70, 0x70, 1},  // light grey background: the foreground turns black
      {0x1E, 0x17, 0x1E, 0},  // blue background: the foreground stays
      {0x1E, 0xF1, 0xF0, 1},  // white (blinking grey) counts as light grey
      {0x0F, 0x87, 0x8F, 0},  // dark grey background is not light grey
      {0x70, 0x4E, 0x40, 0},  // the argument's background is dropped
  };
  for (const Case& k : cases) {
    vid_write_run(3, 3, 1, 'q', k.under);
    vid_set_cursor(3, 3);
    uint8_t a = k.attr;
    EXPECT_EQ(merge_corner_attr(a), k.result) << std::hex << int{k.under};
    EXPECT_EQ(a, k.merged) << std::hex << int{k.under};
  }
  // The brackets drawn over light grey come out black on grey.
  vid_write_run(10, 10, 1, 'q', 0x70);
  draw_corners(10, 10, 13, 20, 0x1E, 1);
  EXPECT_EQ(attr(10, 10), 0x70);
  EXPECT_EQ(attr(13, 20), 0x70);
  EXPECT_EQ(ch(13, 20), 217);
}

// The cells that a shadow covers, as (row, first column, last column) runs.
struct Span {
  int row, first, last;
};

TEST_F(Drawing, ShadowRecoloursBelowAndRight) {
  struct Case {
    int16_t top, left, bottom, right, result;
    std::vector<Span> shaded;
  } cases[] = {
      // the corner cell belongs to the row; the column starts below the top
      {5, 10, 8, 30, 1, {{9, 11, 31}, {6, 31, 31}, {7, 31, 31}, {8, 31, 31}}},
      // bottom 23, right 78: row 24 from left + 1 to 79, column 79 to row 23
      {20, 60, 23, 78, 1, {{24, 61, 79}, {21, 79, 79}, {22, 79, 79}, {23, 79, 79}}},
      // reaching row 24 only: the column alone, to row 24
      {21, 5, 24, 9, 1, {{22, 10, 10}, {23, 10, 10}, {24, 10, 10}}},
      // reaching column 79 only: the row alone, to column 79
      {2, 75, 4, 79, 1, {{5, 76, 79}}},
      // the whole bottom-right corner taken: nothing, and 0
      {0, 0, 24, 79, 0, {}},
      // a one-row window still casts a row and no column cell
      {3, 3, 3, 6, 1, {{4, 4, 7}}},
  };
  for (const Case& k : cases) {
    fresh();
    EXPECT_EQ(draw_shadow(k.top, k.left, k.bottom, k.right), k.result);
    for (const Span& s : k.shaded) {
      for (int c = s.first; c <= s.last; ++c) expected[s.row][c].attr = 0x07;
    }
    expect_screen("shadow");
  }
}

TEST_F(Drawing, ShadowTakesItsAttributeFromThePalette) {
  display_type = 3;
  choose_palette();
  draw_shadow(1, 1, 2, 2);
  EXPECT_EQ(attr(3, 2), 0x0A);
  EXPECT_EQ(ch(3, 2), pattern(3, 2).ch);
}

TEST_F(Drawing, BlankShadowBlanksAndKeepsTheColours) {
  struct Case {
    int16_t top, left, bottom, right;
    std::vector<Span> blanked;
  } cases[] = {
      // unlike the shadow, the column starts at the window's top row
      {5, 10, 8, 30, {{9, 11, 31}, {5, 31, 31}, {6, 31, 31}, {7, 31, 31}, {8, 31, 31}}},
      // the row stops after column 79
      {2, 75, 4, 78, {{5, 76, 79}, {2, 79, 79}, {3, 79, 79}, {4, 79, 79}}},
      // at the bottom row only the column, and at the last column only the row
      {22, 3, 24, 5, {{22, 6, 6}, {23, 6, 6}, {24, 6, 6}}},
      {0, 0, 24, 79, {}},
  };
  for (const Case& k : cases) {
    fresh();
    EXPECT_EQ(draw_blank_shadow(k.top, k.left, k.bottom, k.right), 1);
    for (const Span& s : k.blanked) {
      for (int c = s.first; c <= s.last; ++c) expected[s.row][c].ch = ' ';
    }
    expect_screen("blank shadow");
  }
}

// Save-buffer cell i as the repaint tests fill it.
Cell buffer_cell(int i) {
  return {static_cast<uint8_t>(33 + i % 90), static_cast<uint8_t>(0x40 + i % 11)};
}

class Repaint : public Drawing {
 protected:
  void fill_buffer() {
    for (int i = 0; i < save_buffer_bytes / 2; ++i) {
      save_buffer[2 * i] = buffer_cell(i).ch;
      save_buffer[2 * i + 1] = buffer_cell(i).attr;
    }
  }
};

TEST_F(Repaint, RowsAndColumnsReadTheBufferInTheirOwnOrder) {
  struct Case {
    const char* name;
    std::function<int16_t(int16_t, int16_t, int16_t, int16_t)> repaint;
    std::function<int(int r, int c)> index;  // buffer cell shown at (r, c) of the rectangle
  } cases[] = {
      // row order: each row of the rectangle after the one above
      {"rows", repaint_rows, [](int r, int c) { return r * 5 + c; }},
      // column order: each column after the one to its left
      {"columns", repaint_columns, [](int r, int c) { return c * 3 + r; }},
  };
  for (const Case& k : cases) {
    fresh();
    fill_buffer();
    EXPECT_EQ(k.repaint(4, 10, 6, 14), 1);
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 5; ++c) expected[4 + r][10 + c] = buffer_cell(k.index(r, c));
    }
    expect_screen(k.name);
  }
}

TEST_F(Repaint, EachRepaintRestoresWhatItsOwnOrderSaved) {
  struct Case {
    void (*save)(int16_t, int16_t, int16_t, int16_t);
    int16_t (*repaint)(int16_t, int16_t, int16_t, int16_t);
    bool same;  // the saved area comes back as it was
  } cases[] = {
      {save_rect_rows, repaint_rows, true},        // row order in, row order out
      {save_rect_columns, repaint_columns, true},  // column order in, column order out
      {save_rect_rows, repaint_columns, false},    // mixed orders give another screen
      {save_rect_columns, repaint_rows, false},    // ... either way round
  };
  for (const Case& k : cases) {
    fresh();
    k.save(3, 20, 9, 60);
    vid_fill_rect(3, 20, 9, 60, 0x07);
    k.repaint(3, 20, 9, 60);
    bool same = true;
    for (int r = 3; r <= 9; ++r) {
      for (int c = 20; c <= 60; ++c) same = same && Cell{ch(r, c), attr(r, c)} == pattern(r, c);
    }
    EXPECT_EQ(same, k.same);
    if (k.same) expect_screen("round trip");
  }
}

TEST_F(Repaint, AFullScreenComesBackWhole) {
  save_rect_rows(0, 0, 24, 79);
  vid_fill_rect(0, 0, 24, 79, 0x07);
  repaint_rows(0, 0, 24, 79);
  expect_screen("full screen, rows");
  save_rect_columns(0, 0, 24, 79);
  vid_fill_rect(0, 0, 24, 79, 0x07);
  repaint_columns(0, 0, 24, 79);
  expect_screen("full screen, columns");
}

TEST_F(Repaint, ARectanglePastTheBufferPaintsOnlyTheCellsItHolds) {
  fill_buffer();
  // 26 rows of 80 take 4160 bytes: in column order the buffer ends after
  // row 23 of column 76, and columns 77 to 79 are not painted at all.
  repaint_columns(0, 0, 25, 79);
  for (int c = 0; c < 80; ++c) {
    for (int r = 0; r < 25; ++r) {
      if (c * 26 + r < 2000) expected[r][c] = buffer_cell(c * 26 + r);
    }
  }
  EXPECT_EQ(expected[24][76], pattern(24, 76));
  expect_screen("columns past the buffer");
  // In row order, rows of 100 cells run on into the next screen row, each
  // painted over by the row above it; the 21st row would start at byte 4000,
  // so it and the rows below it are left alone.
  fresh();
  fill_buffer();
  repaint_rows(0, 0, 24, 99);
  for (int r = 0; r < 25; ++r) {
    for (int c = 0; c < 80; ++c) {
      if (r >= 1 && r <= 20 && c < 20) {
        expected[r][c] = buffer_cell((r - 1) * 100 + 80 + c);
      } else if (r <= 19) {
        expected[r][c] = buffer_cell(r * 100 + c);
      }
    }
  }
  expect_screen("rows past the buffer");
  // Sizes that overflow 16 bits paint within the buffer and return.
  EXPECT_EQ(repaint_rows(0, -32768, 0, 32767), 1);
  EXPECT_EQ(repaint_columns(-32768, 0, 32767, 0), 1);
}

}  // namespace
}  // namespace corvana::testing
