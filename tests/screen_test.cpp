// Start-up and display detection as a machine meets them: the settings file
// C:\attrib.dat before and after, the display type, the palette, the cursor.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "console/console.h"
#include "emulated.h"
#include "library_reset.h"
#include "menu/menu.h"
#include "pc/pc.h"
#include "screen/screen_setup.h"
#include "screen/screen_state.h"

namespace corvana::testing {
namespace {

namespace fs = std::filesystem;

class Startup : public Emulated {
 protected:
  void TearDown() override {
    if (save_buffer) free_block(save_buffer, save_buffer_bytes);
    save_buffer = nullptr;
    Emulated::TearDown();
  }
  // Boots the adapter with `settings` in attrib.dat (none when null) and
  // runs open_screen; its result.
  int16_t start(const char* adapter, const char* settings) {
    desc.adapter = *pc::adapter_by_name(adapter);
    if (settings) std::ofstream(settings_file(), std::ios::binary) << settings;
    boot();
    reset_library();
    return open_screen();
  }
  fs::path settings_file() const { return drive_c.path() / "ATTRIB.DAT"; }
  std::string settings() const {
    std::ifstream in(settings_file(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

TEST_F(Startup, DetectionAndTheSettingsFile) {
  struct Case {
    const char* adapter;
    const char* before;  // attrib.dat at start, or null for none
    int16_t type;
    const char* after;
    uint8_t shadow, field_error;  // palette entries 0 and 35
  } cases[] = {
      {"vga", nullptr, 11, "11 0 0", 0x07, 0x4F},        // the VGA query answers colour
      {"vga-mono", nullptr, 12, "12 0 0", 0x07, 0x70},   // a mono VGA takes the mono palette
      {"mcga", nullptr, 11, "11 0 0", 0x07, 0x4F},       // MCGA colour is type 11 too
      {"ega64", nullptr, 6, "6 0 0", 0x07, 0x4F},        // EGA with 64 KB
      {"ega256", nullptr, 9, "9 0 0", 0x07, 0x4F},       // EGA with 256 KB, the graphics type
      {"ega-mono", nullptr, 4, "4 0 0", 0x07, 0x70},     // an EGA on a mono display
      {"ega-switch8", nullptr, 5, "5 0 0", 0x07, 0x4F},  // switch setting 8
      {"mda", nullptr, 0, "0 0 0", 0x07, 0x70},          // mode 7 without the Hercules sign
      {"hercules", nullptr, 10, "10 0 0", 0x07, 0x70},   // mode 7 with the Hercules sign
      {"cga", "3 1 0", 3, "3 1 0", 0x0A, 0x60},          // the answer already given is kept
      {"cga", "5 0 1", 5, "5 0 1", 0x07, 0x4F},          // a pinned type needs no detection
      {"vga", "7 1", 11, "11 0 0", 0x07, 0x4F},          // two values count as none
      {"vga", "12 1 0", 11, "11 1 0", 0x07, 0x4F},       // the BIOS answer replaces the stored type
      {"vga", "junk", 11, "11 0 0", 0x07, 0x4F},         // text that is no number counts as none
      {"vga", "\n 2\r\n+1\t0", 11, "11 1 0", 0x07, 0x4F},  // any white space and signs separate
  };
  for (const Case& c : cases) {
    fs::remove(settings_file());
    ASSERT_EQ(start(c.adapter, c.before), 1) << c.adapter;
    EXPECT_EQ(display_type, c.type) << c.adapter << " " << (c.before ? c.before : "-");
    EXPECT_EQ(settings(), c.after) << c.adapter << " " << (c.before ? c.before : "-");
    EXPECT_EQ(attr_palette[0], c.shadow) << c.adapter;
    EXPECT_EQ(attr_palette[35], c.field_error) << c.adapter;
    free_block(save_buffer, save_buffer_bytes);
    save_buffer = nullptr;
  }
}

TEST_F(Startup, PinnedSettingsFileIsNotRewritten) {
  ASSERT_EQ(start("vga", "5 0 1\r\n"), 1);
  EXPECT_EQ(display_type, 5);
  EXPECT_EQ(settings(), "5 0 1\r\n") << "a rewrite would have dropped the line end";
}

TEST_F(Startup, ColourMachineWithoutBiosAnswerIsColourUntilAsked) {
  ASSERT_EQ(start("cga", nullptr), 1);
  EXPECT_EQ(display_type, 1);
  EXPECT_EQ(settings(), "1 0 0") << "the question is still to be asked";
}

TEST_F(Startup, BlankAtTheCursorAndTheCursorMovesOn) {
  desc.adapter = *pc::adapter_by_name("vga");
  boot();
  reset_library();
  vid_write_run(3, 7, 1, 'X', 0x1E);
  vid_set_cursor(3, 7);
  std::strcpy(save_file_dir, "D:\\SAVE\\");
  ASSERT_EQ(open_screen(), 1);
  EXPECT_EQ(ch(3, 7), ' ');
  EXPECT_EQ(attr(3, 7), 0x1E) << "the blank keeps the cell's attribute";
  EXPECT_EQ(machine->cursor[0].row, 3);
  EXPECT_EQ(machine->cursor[0].col, 8);
  EXPECT_STREQ(save_file_dir, "");
}

TEST_F(Startup, NoMemoryForTheSaveBuffer) {
  desc.heap_limit = 3999;
  boot();
  reset_library();
  menu_record* kept = reinterpret_cast<menu_record*>(&desc);  // any marker; never dereferenced
  menu_table[1] = kept;
  EXPECT_EQ(open_screen(), 0);
  EXPECT_EQ(save_buffer, nullptr);
  EXPECT_EQ(menu_table[1], kept) << "the menu table is untouched";
  EXPECT_EQ(display_type, 0);
  EXPECT_FALSE(fs::exists(settings_file())) << "the display was not detected";
  for (uint8_t a : attr_palette) EXPECT_EQ(a, 0);
  menu_table[1] = nullptr;
}

TEST_F(Startup, CloseScreenLeavesTheMenus) {
  ASSERT_EQ(start("vga", nullptr), 1);
  menu_record* kept = reinterpret_cast<menu_record*>(&desc);
  menu_table[7] = kept;
  EXPECT_EQ(close_screen(), 1);
  save_buffer = nullptr;
  EXPECT_EQ(menu_table[7], kept);
  clear_menus();
}

TEST_F(Startup, OpenScreenEmptiesTheMenuTable) {
  desc.adapter = *pc::adapter_by_name("vga");
  boot();
  reset_library();
  menu_table[50] = reinterpret_cast<menu_record*>(&desc);
  ASSERT_EQ(open_screen(), 1);
  for (menu_record* slot : menu_table) EXPECT_EQ(slot, nullptr);
}

}  // namespace
}  // namespace corvana::testing
