// Region saving for the top window: the heap copy, the save file when the
// heap is exhausted, the file errors with their messages and tone, the cut
// of a rectangle larger than the save buffer, and the copy of a display page.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include "console/console.h"
#include "library_case.h"
#include "patterned_screen.h"
#include "pc/pc.h"
#include "screen/screen_state.h"
#include "window/window.h"

namespace corvana::testing {
namespace {

namespace fs = std::filesystem;

constexpr uint8_t scribble = 0xEE;
const std::vector<std::pair<int, int>> error_tone = {{493, 550}};

class Saving : public LibraryCase {
 protected:
  void SetUp() override {
    LibraryCase::SetUp();
    fresh();
  }

  // A new machine, its heap limited to `heap` bytes (the save buffer takes
  // 4000), with a patterned screen and one window pushed on the stack.
  void fresh(std::optional<std::size_t> heap = std::nullopt, int16_t top_index = 19) {
    desc.heap_limit = heap;
    start("", paint_pattern);
    free_windows = top_index;
    set_cursor_kind(2);
  }

  std::vector<uint8_t> buffer(std::size_t n = save_buffer_bytes) const {
    return {save_buffer, save_buffer + n};
  }
  std::vector<uint8_t> file(const char* name) const {
    std::ifstream in(drive_c.path() / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  std::vector<std::pair<int, int>> tones() const {
    std::vector<std::pair<int, int>> out;
    for (const pc::Tone& t : machine->tones) out.emplace_back(t.hz, t.ms);
    return out;
  }
  bool pattern_shown(int16_t top, int16_t left, int16_t bottom, int16_t right) const {
    for (int r = top; r <= bottom; ++r) {
      for (int c = left; c <= right; ++c) {
        if (ch(r, c) != pattern_ch(r, c) || attr(r, c) != pattern_attr(r, c)) return false;
      }
    }
    return true;
  }
  // Nothing on drive C but the settings file start-up writes.
  bool no_save_files() const {
    for (const fs::directory_entry& e : fs::directory_iterator(drive_c.path())) {
      if (e.path().filename() != "ATTRIB.DAT") return false;
    }
    return true;
  }
};

TEST_F(Saving, HeapCopyTakesTheRectangleCutAtTheBuffer) {
  struct Case {
    int16_t top, left, bottom, right, order;
    std::size_t bytes;
  } cases[] = {
      {0, 0, 24, 79, 1, 4000},         // the full screen fills the whole save buffer
      {7, 9, 7, 9, 0, 2},              // a 1 x 1 rectangle keeps its character and attribute
      {3, 10, 5, 14, 0, 30},           // 3 x 5 cells, two bytes each, in column order
      {0, 0, 30, 79, 1, 4000},         // too tall for the buffer: cut at 4000, not past it
      {0, -32768, 0, 32767, 1, 4000},  // a width past 16 bits: still cut at the buffer
      {5, 5, 4, 9, 1, 0},              // bottom above top: nothing to keep
  };
  for (const Case& k : cases) {
    fresh();
    const std::size_t heap_before = machine->heap_in_use;
    EXPECT_EQ(save_region(k.top, k.left, k.bottom, k.right, k.order, 1), 1);
    EXPECT_EQ(machine->heap_in_use - heap_before, k.bytes) << k.top << "," << k.left;
    const uint8_t* block = window_stack[19].saved_block;
    ASSERT_NE(block, nullptr);
    const std::vector<uint8_t> saved = buffer(k.bytes);
    EXPECT_TRUE(std::equal(saved.begin(), saved.end(), block));
    EXPECT_EQ(get_cursor_kind(), 2);

    fill_block(save_buffer, save_buffer_bytes, scribble);
    EXPECT_EQ(restore_region(k.top, k.left, k.bottom, k.right), 1);
    EXPECT_EQ(buffer(k.bytes), saved);
    if (k.bytes < save_buffer_bytes) {
      EXPECT_EQ(buffer()[k.bytes], scribble);  // nothing past them is written
    }
    EXPECT_EQ(machine->heap_in_use, heap_before);  // the block is given back
    EXPECT_EQ(get_cursor_kind(), 2);
    EXPECT_TRUE(no_save_files());
    EXPECT_TRUE(tones().empty());
  }
}

TEST_F(Saving, OneCellIsItsCharacterThenItsAttribute) {
  save_buffer[2] = scribble;
  save_region(7, 9, 7, 9, 1, 1);
  EXPECT_EQ(buffer(3), (std::vector<uint8_t>{pattern_ch(7, 9), pattern_attr(7, 9), scribble}));
  restore_region(7, 9, 7, 9);
}

TEST_F(Saving, TheCoveredAreaComesBackOnScreen) {
  struct Case {
    int16_t order;
    int16_t (*repaint)(int16_t, int16_t, int16_t, int16_t);
    std::optional<std::size_t> heap;
  } cases[] = {
      {1, repaint_rows, std::nullopt},     // row order through a heap block
      {0, repaint_columns, std::nullopt},  // column order through a heap block
      {1, repaint_rows, 4000},             // row order through the save file
      {0, repaint_columns, 4000},          // column order through the save file
  };
  for (const Case& k : cases) {
    fresh(k.heap);
    save_region(3, 20, 9, 60, k.order, 1);
    vid_fill_rect(3, 20, 9, 60, 0x07);
    save_region(0, 0, 24, 79, 1, 0);  // another area passes through the buffer meanwhile
    restore_region(3, 20, 9, 60);
    k.repaint(3, 20, 9, 60);
    EXPECT_TRUE(pattern_shown(0, 0, 24, 79)) << k.order;
    EXPECT_TRUE(tones().empty());
  }
}

TEST_F(Saving, KeepZeroLeavesTheAreaInTheBufferOnly) {
  for (std::optional<std::size_t> heap :
       {std::optional<std::size_t>{}, std::optional<std::size_t>{4000}}) {
    fresh(heap);
    const std::size_t heap_before = machine->heap_in_use;
    EXPECT_EQ(save_region(2, 3, 4, 10, 1, 0), 1);
    EXPECT_EQ(window_stack[19].saved_block, nullptr);
    EXPECT_EQ(machine->heap_in_use, heap_before);
    EXPECT_TRUE(no_save_files());
    EXPECT_EQ(buffer(2), (std::vector<uint8_t>{pattern_ch(2, 3), pattern_attr(2, 3)}));
    EXPECT_EQ(get_cursor_kind(), 2);
  }
}

TEST_F(Saving, AnExhaustedHeapSendsTheAreaToTheSaveFile) {
  struct Case {
    int16_t top_index;
    const char* name;
    int16_t top, left, bottom, right, order;
    std::size_t bytes;
  } cases[] = {
      {19, "WND19.SAV", 2, 3, 4, 10, 1, 48},     // the first window's file, row order
      {19, "WND19.SAV", 2, 3, 4, 10, 0, 48},     // ... and in column order
      {0, "WND0.SAV", 0, 0, 24, 79, 1, 4000},    // the twentieth window, no leading zero
      {12, "WND12.SAV", 0, 0, 40, 79, 1, 4000},  // too tall: the file takes the buffer's 4000
  };
  for (const Case& k : cases) {
    fresh(4000, k.top_index);
    EXPECT_EQ(save_region(k.top, k.left, k.bottom, k.right, k.order, 1), 1);
    EXPECT_EQ(window_stack[k.top_index].saved_block, nullptr);
    const std::vector<uint8_t> saved = buffer(k.bytes);
    EXPECT_EQ(file(k.name), saved) << k.name;
    EXPECT_EQ(saved[0], pattern_ch(k.top, k.left));
    EXPECT_EQ(saved[3],
              k.order ? pattern_attr(k.top, k.left + 1) : pattern_attr(k.top + 1, k.left));

    fill_block(save_buffer, save_buffer_bytes, scribble);
    EXPECT_EQ(restore_region(k.top, k.left, k.bottom, k.right), 1);
    EXPECT_EQ(buffer(k.bytes), saved);
    EXPECT_EQ(file(k.name), saved);  // the file stays on disk
    EXPECT_TRUE(tones().empty());
    EXPECT_EQ(get_cursor_kind(), 2);
  }
}

TEST_F(Saving, FileErrorsShowAtTheCursorWithTheErrorTone) {
  struct Case {
    const char* what;
    void (*damage)(const fs::path& file);
    const char* message;
    std::size_t bytes_read;  // of the short file, over the previous contents
  } cases[] = {
      // the save file was deleted: the buffer keeps what it held
      {"deleted", [](const fs::path& f) { fs::remove(f); }, "Error opening file!", 0},
      // the save file was cut short: what it holds is read, the rest stays
      {"short", [](const fs::path& f) { fs::resize_file(f, 10); }, "Error reading file!", 10},
  };
  for (const Case& k : cases) {
    fresh(4000);
    save_region(2, 3, 4, 10, 1, 1);
    const std::vector<uint8_t> saved = buffer(48);
    k.damage(drive_c.path() / "WND19.SAV");
    fill_block(save_buffer, save_buffer_bytes, scribble);
    vid_set_cursor(10, 5);
    EXPECT_EQ(restore_region(2, 3, 4, 10), 1) << k.what;
    EXPECT_EQ(row(10).substr(5, 19), k.message) << k.what;
    EXPECT_EQ(attr(10, 5), pattern_attr(10, 5));  // in the attributes already on screen
    EXPECT_EQ(ch(10, 24), pattern_ch(10, 24));    // no newline or anything after it
    EXPECT_EQ(tones(), error_tone) << k.what;
    std::vector<uint8_t> want(48, scribble);
    std::copy_n(saved.begin(), k.bytes_read, want.begin());
    EXPECT_EQ(buffer(48), want) << k.what;
    EXPECT_EQ(get_cursor_kind(), 2);
  }
}

TEST_F(Saving, ASaveFileThatCannotBeMadeKeepsNothing) {
  fresh(4000);
  fs::create_directory(drive_c.path() / "WND19.SAV");
  EXPECT_EQ(save_region(2, 3, 4, 10, 1, 1), 1);
  // The message goes where reading the rectangle left the cursor, its last cell.
  EXPECT_EQ(row(4).substr(10, 19), "Error opening file!");
  EXPECT_EQ(tones(), error_tone);
  EXPECT_EQ(get_cursor_kind(), 2);
  // At the close the same name is looked for, and the buffer is left alone.
  fill_block(save_buffer, save_buffer_bytes, scribble);
  vid_set_cursor(20, 0);
  EXPECT_EQ(restore_region(2, 3, 4, 10), 1);
  EXPECT_EQ(row(20).substr(0, 19), "Error opening file!");
  EXPECT_EQ(tones(), (std::vector<std::pair<int, int>>{error_tone[0], error_tone[0]}));
  EXPECT_EQ(buffer(), std::vector<uint8_t>(save_buffer_bytes, scribble));
}

TEST_F(Saving, ARestoreGivenALargerRectangleTakesOnlyTheHeapCopy) {
  save_region(7, 9, 7, 9, 1, 1);
  const std::vector<uint8_t> saved = buffer(2);
  fill_block(save_buffer, save_buffer_bytes, scribble);
  EXPECT_EQ(restore_region(0, 0, 24, 79), 1);
  std::vector<uint8_t> want(save_buffer_bytes, scribble);
  std::copy(saved.begin(), saved.end(), want.begin());
  EXPECT_EQ(buffer(), want);
  // A second restore of the same entry finds its block already given back.
  fill_block(save_buffer, save_buffer_bytes, scribble);
  EXPECT_EQ(restore_region(7, 9, 7, 9), 1);
  EXPECT_EQ(buffer(), std::vector<uint8_t>(save_buffer_bytes, scribble));
}

class Pages : public Saving {
 protected:
  std::vector<uint8_t> memory() const {
    return {pc::video_memory(), pc::video_memory() + pc::video_memory_bytes};
  }
};

TEST_F(Pages, CopyPageCopiesEveryCellOfAPage) {
  struct Case {
    int16_t via;  // the page copied through before page 1 is shown
  } cases[] = {
      {1},  // straight to the next page, as the window stack copies
      {4},  // page 4 is accepted, one past the pages that can be shown
  };
  for (const Case& k : cases) {
    fresh();
    const std::vector<uint8_t> before = memory();
    copy_page(0, k.via);
    if (k.via != 1) copy_page(k.via, 1);
    EXPECT_EQ(vid_set_page(1), 1);
    EXPECT_TRUE(pattern_shown(0, 0, 24, 79)) << k.via;
    // Only the 4000 bytes of each target page changed, not the rest of its 4096.
    const std::vector<uint8_t> after = memory();
    for (std::size_t at = 0; at < after.size(); ++at) {
      const std::size_t page = at / pc::page_bytes, in_page = at % pc::page_bytes;
      if ((page == 1 || page == std::size_t(k.via)) && in_page < 4000) continue;
      if (after[at] != before[at]) {
        ADD_FAILURE() << "byte " << at << " changed, via page " << k.via;
        break;
      }
    }
  }
}

TEST_F(Pages, BadPageNumbersShowTheMessageAndCopyNothing) {
  struct Case {
    int16_t from, to;
  } cases[] = {
      {0, 5},   // one past the last page accepted
      {-1, 1},  // below page 0
      {5, 0},   // a bad source is refused like a bad target
      {2, -32768},
  };
  for (const Case& k : cases) {
    fresh();
    vid_set_cursor(20, 3);
    const std::vector<uint8_t> before = memory();
    copy_page(k.from, k.to);
    EXPECT_EQ(row(20).substr(3, 27), "** BAD page in copy_page **") << k.from << "," << k.to;
    std::vector<uint8_t> after = memory();
    for (int c = 3; c < 30; ++c) after[(20 * 80 + c) * 2] = before[(20 * 80 + c) * 2];
    EXPECT_EQ(after, before) << k.from << "," << k.to;  // attributes kept, nothing copied
  }
}

}  // namespace
}  // namespace corvana::testing
