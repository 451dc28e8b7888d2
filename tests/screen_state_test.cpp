// The screen state: the palette each display type gets, the default pop
// effects, and the memory blocks within the machine's heap.
#include "screen/screen_state.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "emulated.h"

namespace corvana {
namespace {

class ScreenState : public testing::Emulated {
 protected:
  void SetUp() override {
    Emulated::SetUp();
    reset_screen_state();
  }
};

TEST_F(ScreenState, EachDisplayTypeGetsItsPalette) {
  struct Case {
    int16_t type;
    const uint8_t* palette;
    uint8_t shadow, field_error;
  };
  const std::vector<Case> cases = {
      {0, mono_palette, 0x07, 0x70},     // monochrome adapter
      {2, mono_palette, 0x07, 0x70},     // type 2 is mono too
      {4, mono_palette, 0x07, 0x70},     // EGA on a mono display
      {10, mono_palette, 0x07, 0x70},    // Hercules
      {12, mono_palette, 0x07, 0x70},    // VGA mono
      {3, shade_palette, 0x0A, 0x60},    // the only shade type
      {1, colour_palette, 0x07, 0x4F},   // CGA
      {7, colour_palette, 0x07, 0x4F},   // EGA 128 KB
      {11, colour_palette, 0x07, 0x4F},  // VGA colour
      {-1, colour_palette, 0x07, 0x4F},  // graphics edition declined
      {13, colour_palette, 0x07, 0x4F},  // a code past the known ones
  };
  boot();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    std::memset(attr_palette, 0xEE, sizeof attr_palette);
    display_type = c.type;
    EXPECT_EQ(choose_palette(), 1);
    EXPECT_EQ(attr_palette[0], c.shadow);
    EXPECT_EQ(attr_palette[35], c.field_error);
    EXPECT_EQ(std::memcmp(attr_palette, c.palette, sizeof attr_palette), 0);
  }
}

TEST_F(ScreenState, PalettesHoldTheirTables) {
  // Entries from each table, so that a shifted or mistyped entry shows.
  EXPECT_EQ(std::vector<int>({mono_palette[9], mono_palette[29], mono_palette[49]}),
            std::vector<int>({0x0F, 0x77, 0xF0}));
  EXPECT_EQ(std::vector<int>({colour_palette[16], colour_palette[39], colour_palette[47]}),
            std::vector<int>({0xF4, 0x74, 0xD0}));
  EXPECT_EQ(std::vector<int>({shade_palette[19], shade_palette[32], shade_palette[48]}),
            std::vector<int>({0x03, 0x84, 0xA0}));
}

TEST_F(ScreenState, MonochromeDisplaysKeepTheCoveredAreaInMemory) {
  for (int16_t type = -1; type <= 13; ++type) {
    SCOPED_TRACE(type);
    display_type = type;
    bool memory = type == 0 || type == 4 || type == 10;  // 2 and 12 use the next page
    EXPECT_EQ(dialog_pop_effect(), memory ? 3 : 4);
    EXPECT_EQ(alternate_pop_effect(), memory ? 2 : 7);
  }
}

TEST_F(ScreenState, BlocksAreZeroFilledAndGivenBack) {
  boot();
  auto* block = static_cast<uint8_t*>(alloc_block(65535));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block[0], 0);
  EXPECT_EQ(block[65534], 0);
  EXPECT_EQ(machine->heap_in_use, 65535u);
  EXPECT_EQ(free_block(block, 1), 0);  // the size is ignored
  EXPECT_EQ(machine->heap_in_use, 0u);
  EXPECT_EQ(free_block(nullptr, 0), 0);
}

TEST_F(ScreenState, ShortMemoryGivesNull) {
  desc.heap_limit = 4000;
  boot();
  void* first = alloc_block(3000);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(alloc_block(1001), nullptr);
  void* rest = alloc_block(1000);
  EXPECT_NE(rest, nullptr);
  free_block(first, 3000);
  free_block(rest, 1000);
}

TEST_F(ScreenState, CopyReadsTheFirstAndWritesTheSecond) {
  uint8_t a[6] = {1, 2, 3, 4, 5, 6};
  uint8_t b[6] = {};
  EXPECT_EQ(copy_block(a, b, 6), 1);
  EXPECT_EQ(std::memcmp(a, b, 6), 0);
  EXPECT_EQ(copy_block(a, a + 2, 4), 1);  // overlapping blocks
  EXPECT_EQ(std::vector<int>(a, a + 6), std::vector<int>({1, 2, 1, 2, 3, 4}));
  EXPECT_EQ(fill_block(b, 3, 0xAB), 1);
  EXPECT_EQ(std::vector<int>(b, b + 6), std::vector<int>({0xAB, 0xAB, 0xAB, 4, 5, 6}));
}

TEST_F(ScreenState, ResetPutsTheStartValuesBack) {
  uint8_t buffer[4];
  save_buffer = buffer;
  display_type = 9;
  attr_palette[49] = 0xF0;
  std::strcpy(save_file_dir, "C:\\TMP\\");
  reset_screen_state();
  EXPECT_EQ(save_buffer, nullptr);
  EXPECT_EQ(display_type, 0);
  EXPECT_EQ(attr_palette[49], 0);
  EXPECT_STREQ(save_file_dir, "");
}

}  // namespace
}  // namespace corvana
