// The window stack on the emulated screen: what each pop effect shows when a
// window opens, that closing gives back every cell and the cursor, nesting
// twenty deep, the display pages, the save file when memory runs out, and
// the messages of every misuse.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "console/console.h"
#include "lettered_screen.h"
#include "library_case.h"
#include "pc/headless_front_end.h"
#include "screen/screen_setup.h"
#include "screen/screen_state.h"
#include "window/window.h"

namespace corvana {
namespace {

struct Win {
  int16_t top, left, bottom, right;
};

enum class Look { framed, blank, untouched };

using testing::frame_char;

// `s` with window `w` drawn over it, and its shadow in the shadow attribute.
pc::Snapshot with_window(pc::Snapshot s, const Win& w, uint8_t attr, Look look, int16_t style,
                         bool shadow) {
  auto at = [&](int r, int c) { return s.cells.begin() + (r * 80 + c) * 2; };
  if (look != Look::untouched) {
    for (int r = w.top; r <= w.bottom; ++r) {
      for (int c = w.left; c <= w.right; ++c) {
        at(r, c)[0] = static_cast<uint8_t>(look == Look::framed ? frame_char(w, r, c, style) : 32);
        at(r, c)[1] = attr;
      }
    }
  }
  if (shadow && w.bottom < 24 && w.right < 79) {
    for (int c = w.left + 1; c <= w.right + 1; ++c) at(w.bottom + 1, c)[1] = attr_palette[0];
    for (int r = w.top + 1; r <= w.bottom; ++r) at(r, w.right + 1)[1] = attr_palette[0];
  }
  return s;
}

// Follows chosen cells through every video change, for what an animation
// shows on its way and leaves no trace of.
class Watcher : public pc::HeadlessFrontEnd {
 public:
  void watch(const pc::Machine& m, std::vector<std::pair<int, int>> cells) {
    cells_ = std::move(cells);
    seen.clear();
    for (auto [r, c] : cells_) seen.push_back({m.char_at(r, c)});
  }
  void video_changed(pc::Machine& m) override {
    for (std::size_t i = 0; i < cells_.size(); ++i) {
      uint8_t now = m.char_at(cells_[i].first, cells_[i].second);
      if (seen[i].empty() || seen[i].back() != now) seen[i].push_back(now);
    }
  }
  std::vector<std::vector<uint8_t>> seen;  // each cell's characters in turn, from the start

 private:
  std::vector<std::pair<int, int>> cells_;
};

class WindowStack : public testing::LibraryCase {
 protected:
  void SetUp() override {
    LibraryCase::SetUp();
    start();
  }

  // A fresh machine and library, the screen filled with letters whose
  // attributes differ from each cell to the next, the cursor thick at (7, 33).
  void start() {
    auto watching = std::make_unique<Watcher>();
    watcher = watching.get();
    LibraryCase::start(std::move(watching), testing::paint_letters);
    heap_at_start = machine->heap_in_use;
  }

  pc::Snapshot snap() const { return pc::take_snapshot(*machine); }

  // All 4000 cells of the displayed page and the cursor.
  void expect_screen(const pc::Snapshot& want) const {
    pc::Snapshot now = snap();
    for (std::size_t i = 0; i < now.cells.size(); ++i) {
      ASSERT_EQ(now.cells[i], want.cells[i])
          << "row " << i / 160 << ", column " << i % 160 / 2 << (i % 2 ? ", attribute" : "");
    }
    EXPECT_EQ(std::make_tuple(now.row, now.col, now.start, now.end, now.hidden),
              std::make_tuple(want.row, want.col, want.start, want.end, want.hidden));
  }

  // Text of a page's row straight from video memory, shown or not.
  std::string page_text(int page, int r, int c, std::size_t n) const {
    std::string out;
    for (std::size_t k = 0; k < n; ++k) {
      out += static_cast<char>(machine->vram[static_cast<std::size_t>(page) * pc::page_bytes +
                                             (static_cast<std::size_t>(r * 80 + c) + k) * 2]);
    }
    return out;
  }
  // The first window's save file, wnd19.sav in whatever case the host keeps it.
  std::optional<std::filesystem::path> first_save_file() const {
    for (const auto& entry : std::filesystem::directory_iterator(drive_c.path())) {
      std::string name = entry.path().filename().string();
      for (char& letter : name)
        letter = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
      if (name == "wnd19.sav") return entry.path();
    }
    return std::nullopt;
  }

  std::pair<int, int> cursor_on(int page) const {
    const pc::Cursor& c = machine->cursor[static_cast<std::size_t>(page)];
    return {c.row, c.col};
  }

  int16_t open(const Win& w, int16_t effect, uint8_t attr = 0x1E, int16_t shadow = 1,
               int16_t style = 2) {
    return open_window(w.top, w.left, w.bottom, w.right, effect, attr, shadow, style);
  }

  std::size_t heap_at_start = 0;
  Watcher* watcher = nullptr;
};

const Win window{5, 20, 14, 59};
const std::pair<int, int> caller_cursor{7, 33};
const std::string bad_effect = "** Invalid pop effect number **";

TEST_F(WindowStack, AtTheTerminalsPaceAWindowClosesAboutAsQuicklyAsItOpens) {
  // A close that put every covered cell back as a write of its own took five
  // times the open, and a full-screen window most of a second.
  desc.video_pace_us = pc::terminal_video_pace_us;
  start();
  for (const Win& w : {Win{0, 0, 24, 79}, Win{5, 10, 15, 60}, Win{10, 30, 13, 45}}) {
    for (int16_t effect = 0; effect <= 7; ++effect) {
      SCOPED_TRACE("effect " + std::to_string(effect) + " at " + std::to_string(w.top) + "," +
                   std::to_string(w.left));
      const uint64_t before = now_us();
      ASSERT_EQ(open(w, effect), 1);
      const uint64_t opening = now_us() - before;
      ASSERT_EQ(close_window(effect), 1);
      const uint64_t closing = now_us() - before - opening;
      EXPECT_LE(closing, opening * 3 / 2);
      EXPECT_LE(opening, 300000u);
      EXPECT_LE(closing, 300000u);
    }
  }
}

TEST_F(WindowStack, EachEffectShowsItsWindowAndClosingGivesBackEveryCell) {
  struct Case {
    int16_t open_effect, close_effect, style, shadow;
    Look look;
    uint16_t save_mode;
    int16_t page;   // the page on view while the window is open
    bool restores;  // else the close leaves the screen as the open left it
  };
  const std::vector<Case> cases = {
      {0, 0, 2, 1, Look::framed, 0, 0, true},      // column order save and repaint
      {1, 1, 1, 1, Look::framed, 1, 0, true},      // column order, single line
      {2, 2, 2, 1, Look::framed, 1, 0, true},      // row order, cleared by scrolling
      {3, 3, 2, 1, Look::framed, 1, 0, true},      // exploded, heap copy
      {4, 4, 2, 1, Look::framed, 2, 1, true},      // the next page, exploded
      {6, 6, 2, 1, Look::framed, 1, 0, true},      // save buffer only, nothing in between
      {7, 7, 2, 1, Look::blank, 2, 1, true},       // the next page, never a frame
      {0, 0, 0, 0, Look::blank, 0, 0, true},       // style 0: filled, no frame
      {3, 3, 0, 1, Look::blank, 1, 0, true},       // style 0: the explode frames in blanks
      {2, 2, 42, 1, Look::framed, 1, 0, true},     // a frame of asterisks
      {5, 5, 2, 1, Look::untouched, 1, 0, false},  // only the shadow, which stays
      {0, 5, 1, 0, Look::framed, 0, 0, false},     // 5 takes the copy back but paints nothing
      {4, 5, 2, 0, Look::framed, 2, 1, true},      // 5 on a page window flips back
      {7, 4, 1, 1, Look::blank, 2, 1, true},       // a page window closed with 4 implodes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "open " << c.open_effect << ", close " << c.close_effect
                                      << ", style " << c.style);
    start();
    pc::Snapshot before = snap();
    ASSERT_EQ(open(window, c.open_effect, 0x1E, c.shadow, c.style), 1);
    const window_entry& e = window_stack[19];
    EXPECT_EQ(free_windows, 19);
    EXPECT_EQ(std::make_tuple(e.top, e.left, e.bottom, e.right, e.save_mode, e.attr),
              std::make_tuple(int16_t{5}, int16_t{20}, int16_t(14 + c.shadow),
                              int16_t(59 + c.shadow), c.save_mode, uint8_t{0x1E}));
    EXPECT_EQ(displayed_page, c.page);
    EXPECT_EQ(machine->active_page, c.page);
    EXPECT_EQ(cursor_on(c.page), caller_cursor);
    pc::Snapshot opened = with_window(before, window, 0x1E, c.look, c.style, c.shadow);
    expect_screen(opened);

    EXPECT_EQ(close_window(c.close_effect), 1);
    EXPECT_EQ(free_windows, 20);
    EXPECT_EQ(displayed_page, 0);
    expect_screen(c.restores ? before : opened);
    EXPECT_EQ(machine->heap_in_use, heap_at_start);  // the copy is given back
    EXPECT_TRUE(machine->tones.empty());
  }
}

TEST_F(WindowStack, ClosingImplodesInSingleLineOverTheWindowAndItsShadow) {
  struct Case {
    int16_t effect;
    bool implodes;
  };
  const std::vector<Case> cases = {
      {3, true},  {4, true},  {6, true},   // the animated effects
      {0, false}, {1, false}, {2, false},  // painted straight back
      {5, false}, {7, false},              // 5 paints nothing, 7 only flips the page
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.effect);
    start();
    ASSERT_EQ(open(window, c.effect, 0x1E, 1, 2), 1);  // opened in double line
    // The corners of the window and its shadow, which the implode frames first.
    watcher->watch(*machine, {{5, 20}, {15, 60}});
    ASSERT_EQ(close_window(c.effect), 1);
    auto shows = [](const std::vector<uint8_t>& seen, uint8_t piece) {
      return std::find(seen.begin() + 1, seen.end(), piece) != seen.end();
    };
    EXPECT_EQ(shows(watcher->seen[0], 218), c.implodes);
    EXPECT_EQ(shows(watcher->seen[1], 217), c.implodes);
    EXPECT_FALSE(shows(watcher->seen[0], 201));
  }
}

TEST_F(WindowStack, NoShadowAgainstTheBottomOrRightEdge) {
  for (Win w : {Win{20, 60, 24, 70}, Win{10, 70, 15, 79}, Win{0, 0, 24, 79}}) {
    SCOPED_TRACE(::testing::Message() << w.bottom << "," << w.right);
    start();
    pc::Snapshot before = snap();
    ASSERT_EQ(open(w, 2, 0x4F, 1, 1), 1);
    EXPECT_EQ(std::make_pair(window_stack[19].bottom, window_stack[19].right),
              std::make_pair(w.bottom, w.right));
    expect_screen(with_window(before, w, 0x4F, Look::framed, 1, false));
    EXPECT_EQ(close_window(2), 1);
    expect_screen(before);
  }
}

TEST_F(WindowStack, TwentyNestedWindowsCloseBackToEachEarlierScreen) {
  struct Case {
    std::vector<int16_t> effects;  // cycled through the twenty windows
    int16_t shadow;
  };
  const std::vector<Case> cases = {
      {{0}, 1},                 // column order heap copies
      {{1}, 1},                 // the same under effect 1
      {{2}, 1},                 // row order, repainted by rows
      {{3}, 1},                 // exploded and imploded
      {{4}, 1},                 // three on pages, the rest fall back on memory
      {{7}, 1},                 // the same without animation
      {{5}, 0},                 // nothing drawn, nothing painted back
      {{3, 4, 0, 7, 2, 1}, 1},  // page and memory windows mixed
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "first effect " << c.effects[0]);
    start();
    std::vector<pc::Snapshot> screens;
    std::vector<int16_t> effects;
    for (int i = 0; i < 20; ++i) {
      int16_t top = static_cast<int16_t>(i % 8), left = static_cast<int16_t>(i * 3 % 40);
      Win w{top, left, static_cast<int16_t>(top + 4 + i % 5),
            static_cast<int16_t>(left + 10 + i * 7 % 25)};
      effects.push_back(c.effects[static_cast<std::size_t>(i) % c.effects.size()]);
      screens.push_back(snap());
      ASSERT_EQ(open(w, effects.back(), static_cast<uint8_t>(0x17 + i), c.shadow,
                     static_cast<int16_t>(1 + i % 2)),
                1)
          << i;
      EXPECT_EQ(free_windows, 19 - i);
    }
    for (int i = 19; i >= 0; --i) {
      SCOPED_TRACE(i);
      ASSERT_EQ(close_window(effects[static_cast<std::size_t>(i)]), 1);
      expect_screen(screens[static_cast<std::size_t>(i)]);
    }
    EXPECT_EQ(free_windows, 20);
    EXPECT_EQ(displayed_page, 0);
    EXPECT_EQ(machine->heap_in_use, heap_at_start);
    EXPECT_TRUE(machine->tones.empty());
  }
}

TEST_F(WindowStack, TheTwentyFirstWindowOverflowsAndTheEmptyStackUnderflows) {
  pc::Snapshot before = snap();
  const Win w{3, 30, 12, 65};  // covers the cells the overflow message goes to
  for (int i = 0; i < 20; ++i) ASSERT_EQ(open(w, 3, 0x1E, 0, 1), 1);
  std::vector<window_entry> entries(std::begin(window_stack), std::end(window_stack));
  pc::Snapshot full = snap();

  EXPECT_EQ(open(Win{1, 1, 4, 10}, 3), 0);
  EXPECT_EQ(free_windows, 0);
  EXPECT_EQ(page_text(0, 7, 33, 27), "** Window stack overflow **");
  EXPECT_EQ(attr(7, 33), full.cells[(7 * 80 + 33) * 2 + 1]);  // the attributes on screen
  EXPECT_EQ(ch(1, 1), full.cells[(1 * 80 + 1) * 2]);          // nothing of the window drawn
  EXPECT_EQ(cursor_on(0), caller_cursor);
  EXPECT_EQ(get_cursor_kind(), 2);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(window_stack[i].saved_block, entries[i].saved_block) << i;
    EXPECT_EQ(window_stack[i].bottom, entries[i].bottom) << i;
  }

  for (int i = 0; i < 20; ++i) ASSERT_EQ(close_window(3), 1);
  expect_screen(before);
  EXPECT_EQ(close_window(3), 0);
  EXPECT_EQ(free_windows, 20);
  EXPECT_EQ(page_text(0, 8, 0, 28), "** window stack underflow **");  // after its leading newline
  EXPECT_EQ(cursor_on(0), caller_cursor);
  EXPECT_EQ(get_cursor_kind(), 2);
  EXPECT_EQ(machine->heap_in_use, heap_at_start);
}

TEST_F(WindowStack, WithTheHeapExhaustedTheCoveredAreaGoesToASaveFile) {
  struct Case {
    int16_t effect;
    bool row_order;
  };
  const std::vector<Case> cases = {
      {3, true},   // row order, as the repaint by rows reads it back
      {0, false},  // column order
  };
  desc.heap_limit = save_buffer_bytes;  // room for the save buffer and nothing more
  for (const Case& c : cases) {
    SCOPED_TRACE(c.effect);
    start();
    pc::Snapshot before = snap();
    ASSERT_EQ(open(window, c.effect), 1);
    EXPECT_EQ(window_stack[19].saved_block, nullptr);
    const std::optional<std::filesystem::path> file = first_save_file();
    ASSERT_TRUE(file);
    std::ifstream in(*file, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    ASSERT_EQ(bytes.size(), 2u * 11 * 41);  // the window and its shadow
    std::vector<uint8_t> want;
    auto add = [&](int r, int col) {
      want.push_back(before.cells[static_cast<std::size_t>((r * 80 + col) * 2)]);
      want.push_back(before.cells[static_cast<std::size_t>((r * 80 + col) * 2 + 1)]);
    };
    if (c.row_order) {
      for (int r = 5; r <= 15; ++r)
        for (int col = 20; col <= 60; ++col) add(r, col);
    } else {
      for (int col = 20; col <= 60; ++col)
        for (int r = 5; r <= 15; ++r) add(r, col);
    }
    EXPECT_EQ(bytes, want);

    EXPECT_EQ(close_window(c.effect), 1);
    expect_screen(before);
    EXPECT_TRUE(std::filesystem::exists(*file));  // save files are left on disk
    EXPECT_TRUE(machine->tones.empty());
  }
}

// Effect 6 leaves the covered area in the save buffer alone: no heap block,
// and no file left in the user's directory when the heap is exhausted.
TEST_F(WindowStack, TheSaveBufferWindowKeepsNoCopyEvenOnDisk) {
  desc.heap_limit = save_buffer_bytes;
  start();
  pc::Snapshot before = snap();
  ASSERT_EQ(open(window, 6), 1);
  EXPECT_FALSE(first_save_file());
  EXPECT_EQ(close_window(6), 1);
  expect_screen(before);
  EXPECT_TRUE(machine->tones.empty());
}

TEST_F(WindowStack, PageWindowsNestThreeDeepAndTheFourthFallsBackOnMemory) {
  const std::vector<Win> wins = {{2, 2, 10, 40}, {6, 30, 16, 70}, {12, 10, 20, 50}, {4, 8, 18, 60}};
  for (int16_t effect : {4, 7}) {
    SCOPED_TRACE(effect);
    start();
    std::vector<pc::Snapshot> screens;
    for (int16_t i = 0; i < 3; ++i) {
      screens.push_back(snap());
      ASSERT_EQ(open(wins[static_cast<std::size_t>(i)], effect), 1);
      EXPECT_EQ(displayed_page, i + 1);
      EXPECT_EQ(current_page, i + 1);
      EXPECT_EQ(window_stack[19 - i].save_mode, 2);
      EXPECT_EQ(cursor_on(i + 1), caller_cursor);
      expect_screen(with_window(screens.back(), wins[static_cast<std::size_t>(i)], 0x1E,
                                effect == 4 ? Look::framed : Look::blank, 2, true));
    }
    screens.push_back(snap());
    ASSERT_EQ(open(wins[3], effect), 1);
    EXPECT_EQ(displayed_page, 3);
    EXPECT_EQ(window_stack[16].save_mode, 3);
    // The fallback explodes and frames, effect 7 too.
    expect_screen(with_window(screens.back(), wins[3], 0x1E, Look::framed, 2, true));

    EXPECT_EQ(close_window(9), 1);  // closes as effect 3, whatever the number
    expect_screen(screens[3]);
    for (int16_t i = 2; i >= 0; --i) {
      ASSERT_EQ(close_window(effect), 1);
      EXPECT_EQ(displayed_page, i);
      EXPECT_EQ(cursor_on(i), caller_cursor);
      expect_screen(screens[static_cast<std::size_t>(i)]);
    }
    EXPECT_TRUE(machine->tones.empty());
    EXPECT_EQ(machine->heap_in_use, heap_at_start);
  }
}

TEST_F(WindowStack, AnEffectThatDoesNotMatchTheWindowLeavesItOpen) {
  struct Case {
    int16_t open_effect, close_effect;
  };
  const std::vector<Case> cases = {
      {0, 1},  // column order windows close only with 0 or 5
      {1, 0},  // effect 0 needs save mode 0
      {2, 4},  // a memory window is not on a page
      {4, 3},  // a page window is not in memory
      {3, 7},  // nor is an exploded one on a page
      {6, 0},  // the save buffer window has save mode 1
      {0, 2},  // effect 2 needs save mode 1 as well
      {4, 6},  // a page window does not close from the save buffer
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.open_effect << " closed with " << c.close_effect);
    start();
    ASSERT_EQ(open(window, c.open_effect), 1);
    pc::Snapshot opened = snap();
    EXPECT_EQ(close_window(c.close_effect), 0);
    EXPECT_EQ(free_windows, 19);
    EXPECT_TRUE(machine->tones.empty());  // no tone for a mismatch
    pc::Snapshot want = opened;
    for (std::size_t k = 0; k < bad_effect.size(); ++k)
      want.cells[(24 * 80 + k) * 2] = static_cast<uint8_t>(bad_effect[k]);
    expect_screen(want);
    EXPECT_EQ(close_window(c.open_effect), 1);
    EXPECT_EQ(free_windows, 20);
  }
}

TEST_F(WindowStack, AnInvalidEffectNumberIsReportedWithTheRejectTone) {
  struct Case {
    int16_t open_effect, close_effect;
  };
  const std::vector<Case> cases = {
      {9, 9},    // the first number past the eight
      {8, 100},  // any number above 7 discards the entry
      {-1, -1},  // tested unsigned, so negative is out of range too
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.open_effect);
    start();
    pc::Snapshot before = snap();
    EXPECT_EQ(open(window, c.open_effect), 0);
    EXPECT_EQ(free_windows, 19);  // pushed all the same, with nothing kept
    EXPECT_EQ(window_stack[19].save_mode, 1);
    EXPECT_EQ(window_stack[19].saved_block, nullptr);
    EXPECT_EQ(machine->tones.size(), 2u);
    pc::Snapshot want = before;  // no window and no shadow
    for (std::size_t k = 0; k < bad_effect.size(); ++k)
      want.cells[(24 * 80 + k) * 2] = static_cast<uint8_t>(bad_effect[k]);
    expect_screen(want);

    EXPECT_EQ(close_window(c.close_effect), 1);
    EXPECT_EQ(free_windows, 20);
    EXPECT_EQ(machine->tones.size(), 4u);
    expect_screen(want);
  }
}

TEST_F(WindowStack, ANumberAboveSevenPopsAWindowWithoutRestoringIt) {
  const std::size_t heap_before = machine->heap_in_use;
  ASSERT_EQ(open(window, 3), 1);
  uint8_t* block = window_stack[19].saved_block;
  ASSERT_NE(block, nullptr);
  pc::Snapshot want = snap();
  EXPECT_EQ(close_window(12), 1);
  EXPECT_EQ(free_windows, 20);
  EXPECT_EQ(machine->tones.size(), 2u);
  for (std::size_t k = 0; k < bad_effect.size(); ++k)
    want.cells[(24 * 80 + k) * 2] = static_cast<uint8_t>(bad_effect[k]);
  expect_screen(want);
  EXPECT_EQ(machine->heap_in_use, heap_before) << "the discarded window's copy is given back";
}

// Effect 6 paints straight from the save buffer: a copy kept at the open
// (here by effect 1) must still be given back.
TEST_F(WindowStack, ClosingFromTheSaveBufferGivesBackTheCopy) {
  const std::size_t heap_before = machine->heap_in_use;
  ASSERT_EQ(open(window, 1), 1);
  ASSERT_GT(machine->heap_in_use, heap_before);
  EXPECT_EQ(close_window(6), 1);
  EXPECT_EQ(machine->heap_in_use, heap_before);
}

TEST_F(WindowStack, NestedSaveBufferWindowsPaintBackTheLastAreaSaved) {
  ASSERT_EQ(open(window, 6, 0x1E, 0, 2), 1);
  pc::Snapshot first = snap();
  ASSERT_EQ(open(window, 6, 0x2F, 0, 1), 1);
  EXPECT_EQ(close_window(6), 1);
  expect_screen(first);
  // The buffer now holds what the second window covered: the first window.
  EXPECT_EQ(close_window(6), 1);
  expect_screen(first);
  EXPECT_EQ(free_windows, 20);
}

TEST_F(WindowStack, APageWindowDoesNotCloseFromPageZero) {
  ASSERT_EQ(open(window, 4), 1);
  vid_set_page(0);  // the caller showed page 0 behind the stack's back
  EXPECT_EQ(close_window(4), 0);
  EXPECT_EQ(free_windows, 19);
  EXPECT_EQ(page_text(1, 8, 0, 28), "** Display page underflow **");  // on the output page
  EXPECT_EQ(cursor_on(1), caller_cursor);
  EXPECT_EQ(get_cursor_kind(), 2);
  vid_set_page(1);
  EXPECT_EQ(close_window(4), 1);
  EXPECT_EQ(displayed_page, 0);
  EXPECT_EQ(free_windows, 20);
}

TEST_F(WindowStack, AFreeCountSetOutOfRangeNeverReachesPastTheStack) {
  free_windows = 25;
  EXPECT_EQ(close_window(3), 0);  // read as empty
  EXPECT_EQ(free_windows, 20);
  EXPECT_EQ(page_text(0, 8, 0, 28), "** window stack underflow **");
  free_windows = 31;
  ASSERT_EQ(open(window, 3), 1);  // read as empty: the first entry is used
  EXPECT_EQ(free_windows, 19);
  EXPECT_EQ(close_window(3), 1);
  free_windows = -4;
  EXPECT_EQ(open(window, 3), 0);  // read as full
  EXPECT_EQ(free_windows, 0);
  EXPECT_EQ(page_text(0, 7, 33, 27), "** Window stack overflow **");
  EXPECT_EQ(cursor_on(0), caller_cursor);
}

TEST_F(WindowStack, WithoutTheScreenNoWindowOpensOrCloses) {
  // A window left open when the screen closes, and one asked for after: both
  // refused, with no cell, cursor or tone changed and no freed memory used.
  // (Effect 6 keeps no heap copy that the refused close would leave behind.)
  ASSERT_EQ(open(window, 6), 1);
  close_screen();
  const pc::Snapshot before = snap();
  for (int16_t effect = 0; effect <= 7; ++effect) {
    EXPECT_EQ(open(window, effect), 0) << "effect " << effect;
    EXPECT_EQ(close_window(effect), 0) << "effect " << effect;
  }
  expect_screen(before);
  EXPECT_TRUE(machine->tones.empty());
  EXPECT_EQ(free_windows, 19);

  // Before the screen ever opened.
  boot_library();
  testing::paint_letters();
  const pc::Snapshot fresh = snap();
  EXPECT_EQ(open(window, 3), 0);
  EXPECT_EQ(close_window(3), 0);
  expect_screen(fresh);
  EXPECT_EQ(free_windows, 20);
}

}  // namespace
}  // namespace corvana
