// The exploding and imploding windows on the emulated screen: the series of
// corner-piece rectangles, the order in which they are drawn and wiped, what
// is left on screen, the cursor given back, and the bad pop effect report.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "console/console.h"
#include "lettered_screen.h"
#include "library_case.h"
#include "pc/headless_front_end.h"
#include "screen/screen_setup.h"
#include "screen/screen_state.h"
#include "window/pop_series.h"
#include "window/window.h"

namespace corvana {
namespace {

struct Rect {
  int16_t top, left, bottom, right;
  bool operator==(const Rect&) const = default;
};

std::vector<Rect> series_innermost_first(const Rect& w) {
  pop_series s = make_pop_series(w.top, w.left, w.bottom, w.right);
  std::vector<Rect> out;
  for (int k = s.count - 1; k >= 0; --k) {
    pop_rect r = s.inward(k);
    out.push_back({r.top, r.left, r.bottom, r.right});
  }
  return out;
}

std::pair<int, int> cell_of(const pc::Snapshot& s, std::size_t i) {
  return {s.cells[i], s.cells[i + 1]};
}

// Follows chosen cells of the screen through every video change, so that the
// order in which the corner pieces come and go shows.
class Recorder : public pc::HeadlessFrontEnd {
 public:
  struct Event {
    int cell;  // index into the watched cells
    uint8_t ch;
    bool operator==(const Event&) const = default;
  };
  void watch(const pc::Machine& m, std::vector<std::pair<int, int>> cells) {
    watched_ = std::move(cells);
    last_.clear();
    for (auto [r, c] : watched_) last_.push_back(m.char_at(r, c));
    events.clear();
  }
  void video_changed(pc::Machine& m) override {
    for (std::size_t i = 0; i < watched_.size(); ++i) {
      uint8_t now = m.char_at(watched_[i].first, watched_[i].second);
      if (now != last_[i]) events.push_back({static_cast<int>(i), now});
      last_[i] = now;
    }
  }
  std::vector<Event> events;

 private:
  std::vector<std::pair<int, int>> watched_;
  std::vector<uint8_t> last_;
};

class PopEffects : public testing::LibraryCase {
 protected:
  void SetUp() override {
    LibraryCase::SetUp();
    auto recording = std::make_unique<Recorder>();
    recorder = recording.get();
    start(std::move(recording), testing::paint_letters);
  }

  // The top-left corners of a series of rectangles, watched on screen.
  void watch_corners(const std::vector<Rect>& rects) {
    std::vector<std::pair<int, int>> cells;
    for (const Rect& r : rects) cells.emplace_back(r.top, r.left);
    recorder->watch(*machine, cells);
  }

  // Every cell and the cursor: as `before` outside `w`, and inside it what
  // `inside` gives for the cell.
  template <typename Inside>
  void expect_screen(const pc::Snapshot& before, const Rect& w, Inside inside) {
    pc::Snapshot now = pc::take_snapshot(*machine);
    for (int r = 0; r < 25; ++r) {
      for (int c = 0; c < 80; ++c) {
        auto i = static_cast<std::size_t>((r * 80 + c) * 2);
        std::pair<int, int> want = {before.cells[i], before.cells[i + 1]};
        if (r >= w.top && r <= w.bottom && c >= w.left && c <= w.right) want = inside(r, c);
        ASSERT_EQ(cell_of(now, i), want) << "row " << r << ", column " << c;
      }
    }
    EXPECT_EQ(std::make_tuple(now.row, now.col, now.start, now.end, now.hidden),
              std::make_tuple(before.row, before.col, before.start, before.end, before.hidden));
  }

  Recorder* recorder = nullptr;
};

using testing::frame_char;

TEST(PopSeries, StepsKeepTheWindowsShape) {
  struct Case {
    Rect window;
    int dy, dx;
    std::vector<Rect> series;  // innermost first
  };
  const Rect wide{5, 20, 14, 59};
  const std::vector<Case> cases = {
      // 10 x 40: one row and four columns a step, five rectangles
      {wide, 1, 4, {{9, 36, 10, 43}, {8, 32, 11, 47}, {7, 28, 12, 51}, {6, 24, 13, 55}, wide}},
      // 5 x 5: the 1 x 1 centre reached last is not part of the series
      {{0, 0, 4, 4}, 1, 1, {{1, 1, 3, 3}, {0, 0, 4, 4}}},
      // 3 x 6: a ratio of exactly 2 plus one half is cut to 2
      {{10, 10, 12, 15}, 1, 2, {{10, 10, 12, 15}}},
      // 2 x 5: a ratio of 2.5 rounds up to 3
      {{0, 0, 1, 4}, 1, 3, {{0, 0, 1, 4}}},
      // 20 x 4: the row step carries the ratio when the window is tall
      {{2, 10, 21, 13}, 5, 1, {{7, 11, 16, 12}, {2, 10, 21, 13}}},
      // 1 x 10: too thin for a single step
      {{3, 5, 3, 14}, 1, 10, {}},
      // turned inside out: no rectangles and no division by zero
      {{5, 5, 4, 4}, 1, 1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.window.top << "," << c.window.left << " "
                                      << c.window.bottom << "," << c.window.right);
    pop_series s = make_pop_series(c.window.top, c.window.left, c.window.bottom, c.window.right);
    EXPECT_EQ(std::make_pair(s.dy, s.dx), std::make_pair(c.dy, c.dx));
    EXPECT_EQ(series_innermost_first(c.window), c.series);
  }
}

TEST_F(PopEffects, ExplodeGrowsTheCornersOutThenWipesThemAndFramesTheWindow) {
  struct Case {
    Rect window;
    uint8_t attr;
    int16_t style;
    uint8_t corner;  // the corner piece the animation draws
  };
  const std::vector<Case> cases = {
      {{5, 20, 14, 59}, 0x1E, 2, 201},  // the 10 x 40 window, double line
      {{0, 0, 4, 4}, 0x4F, 0, 218},     // style 0: single-line pieces, a frame of blanks
      {{12, 3, 21, 8}, 0x70, 42, 42},   // a character style in a light grey window
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    std::vector<Rect> series = series_innermost_first(c.window);
    pc::Snapshot before = pc::take_snapshot(*machine);
    watch_corners(series);
    EXPECT_EQ(explode_window(c.window.top, c.window.left, c.window.bottom, c.window.right, c.attr,
                             c.style),
              1);
    // Pass 1 innermost to outermost, pass 2 the same way with blanks, and
    // the window's own frame last.
    std::vector<Recorder::Event> want;
    int n = static_cast<int>(series.size());
    for (int k = 0; k < n; ++k) want.push_back({k, c.corner});
    for (int k = 0; k < n; ++k) want.push_back({k, 32});
    if (frame_char(c.window, c.window.top, c.window.left, c.style) != 32)
      want.push_back({n - 1, static_cast<uint8_t>(
                                 frame_char(c.window, c.window.top, c.window.left, c.style))});
    EXPECT_EQ(recorder->events, want);
    expect_screen(before, c.window, [&](int r, int col) {
      return std::make_pair(frame_char(c.window, r, col, c.style), int{c.attr});
    });
  }
}

TEST_F(PopEffects, ExplodeOfAThinWindowOnlyClearsAndFrames) {
  for (Rect w : {Rect{10, 10, 11, 30}, Rect{3, 40, 12, 41}}) {
    SCOPED_TRACE(w.top);
    pc::Snapshot before = pc::take_snapshot(*machine);
    recorder->watch(*machine, {{w.top, w.left}});
    EXPECT_EQ(explode_window(w.top, w.left, w.bottom, w.right, 0x2F, 1), 1);
    // Blanked first, then the frame: no corner piece ever comes before it.
    EXPECT_EQ(recorder->events, (std::vector<Recorder::Event>{{0, 32}, {0, 218}}));
    expect_screen(before, w,
                  [&](int r, int c) { return std::make_pair(frame_char(w, r, c, 1), 0x2F); });
  }
}

TEST_F(PopEffects, ImplodeBlanksTheWindowAndShrinksTheCornersInward) {
  const Rect w{5, 20, 14, 59};
  std::vector<Rect> outermost_first = series_innermost_first(w);
  std::reverse(outermost_first.begin(), outermost_first.end());
  pc::Snapshot before = pc::take_snapshot(*machine);
  watch_corners(outermost_first);
  EXPECT_EQ(implode_window(w.top, w.left, w.bottom, w.right, 0x1E, 1), 1);
  std::vector<Recorder::Event> want;
  for (int k = 0; k < 5; ++k) want.push_back({k, 32});   // the whole window cleared at once
  for (int k = 0; k < 5; ++k) want.push_back({k, 218});  // pass 1, outermost first
  for (int k = 0; k < 5; ++k) want.push_back({k, 32});   // pass 2 wipes in the same order
  EXPECT_EQ(recorder->events, want);
  expect_screen(before, w, [](int, int) { return std::make_pair(32, 0x1E); });
}

TEST_F(PopEffects, ImplodeWipesWithTheMergedCornerAttribute) {
  // Over light grey the corner pieces lose their foreground, and so do the
  // blanks that wipe them; the rest of the window keeps the attribute.
  pc::Snapshot before = pc::take_snapshot(*machine);
  implode_window(5, 20, 14, 59, 0x7F, 1);
  EXPECT_EQ(attr(9, 36), 0x70);  // the innermost rectangle's corner
  EXPECT_EQ(attr(5, 25), 0x70);  // the end of the outermost top arm
  EXPECT_EQ(attr(5, 26), 0x7F);  // one past it
  EXPECT_EQ(attr(7, 40), 0x7F);  // between the brackets
  EXPECT_EQ(ch(7, 40), 32);
  EXPECT_EQ(attr(4, 20), before.cells[(4 * 80 + 20) * 2 + 1]);
}

TEST_F(PopEffects, ImplodeOfAOneRowWindowDrawsNoCornerPieces) {
  const Rect w{3, 5, 3, 14};
  pc::Snapshot before = pc::take_snapshot(*machine);
  recorder->watch(*machine, {{3, 5}, {3, 14}});
  EXPECT_EQ(implode_window(w.top, w.left, w.bottom, w.right, 0x3A, 1), 1);
  EXPECT_EQ(recorder->events, (std::vector<Recorder::Event>{{0, 32}, {1, 32}}));
  expect_screen(before, w, [](int, int) { return std::make_pair(32, 0x3A); });
}

TEST_F(PopEffects, BadEffectReportGoesOnTheBottomRowAndGivesTheCursorBack) {
  for (int16_t kind : {2, 1}) {
    SCOPED_TRACE(kind);
    pc::Snapshot before = pc::take_snapshot(*machine);
    hide_cursor();
    vid_set_cursor(0, 0);  // where the caller's drawing left it
    report_bad_effect(7, 33, kind);
    const std::string text = "** Invalid pop effect number **";
    for (int c = 0; c < 80; ++c) {
      auto i = static_cast<std::size_t>((24 * 80 + c) * 2);
      EXPECT_EQ(ch(24, c), c < 31 ? text[static_cast<std::size_t>(c)] : before.cells[i]) << c;
      EXPECT_EQ(attr(24, c), before.cells[i + 1]) << c;  // written over the attributes there
    }
    EXPECT_EQ(std::make_pair(machine->cursor[0].row, machine->cursor[0].col),
              std::make_pair(uint8_t{7}, uint8_t{33}));
    EXPECT_EQ(get_cursor_kind(), kind);
  }
}

}  // namespace
}  // namespace corvana
