// Start-up and display detection as a machine meets them: the settings file
// C:\attrib.dat before and after, the display type, the palette, the cursor.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "console/console.h"
#include "json_reader.h"
#include "library_case.h"
#include "menu/menu.h"
#include "pc/pc.h"
#include "run_program.h"
#include "screen/screen_setup.h"
#include "screen/screen_state.h"
#include "window/window.h"

namespace corvana::testing {
namespace {

namespace fs = std::filesystem;

class Startup : public LibraryCase {
 protected:
  // Boots the adapter with `settings` in attrib.dat (none when null) and
  // runs open_screen; its result.
  int16_t start(const char* adapter, const char* settings) {
    desc.adapter = *pc::adapter_by_name(adapter);
    if (settings) std::ofstream(settings_file(), std::ios::binary) << settings;
    boot_library();
    return open_screen();
  }
  fs::path settings_file() const { return drive_c.path() / "ATTRIB.DAT"; }
  std::string settings() const { return read_file(settings_file()); }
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
    give_back_save_buffer();
  }
}

TEST_F(Startup, PinnedSettingsFileIsNotRewritten) {
  ASSERT_EQ(start("vga", "5 0 1\r\n"), 1);
  EXPECT_EQ(display_type, 5);
  EXPECT_EQ(settings(), "5 0 1\r\n") << "a rewrite would have dropped the line end";
}

// --- The colour-word question ----------------------------------------------

// A machine whose BIOS answers no display query, in a colour text mode.
class Question : public Startup {
 protected:
  // Runs open_screen with `notation` as the key script, the underline cursor
  // at (3, 7) and an X on row 6; false when it wanted more keys.
  bool ask(const std::string& notation) {
    desc.adapter = *pc::adapter_by_name("cga");
    boot_library(notation);
    vid_write_run(6, 40, 1, 'X', 0x1E);
    vid_set_cursor(3, 7);
    set_cursor_kind(1);
    try {
      EXPECT_EQ(open_screen(), 1);
    } catch (const pc::KeysExhausted&) {
      return false;
    }
    return true;
  }
  const pc::Snapshot& snap(std::size_t i) const { return front->snapshots.at(i); }
  static std::string text_of(const pc::Snapshot& s, int r, int c, std::size_t len) {
    std::string t;
    for (std::size_t i = 0; i < len; ++i)
      t += static_cast<char>(s.cells[(static_cast<std::size_t>(r) * 80 + c + i) * 2]);
    return t;
  }
  static uint8_t attr_of(const pc::Snapshot& s, int r, int c) {
    return s.cells[static_cast<std::size_t>((r * 80 + c) * 2 + 1)];
  }
};

constexpr char words[] = "CLOUD  JEWEL  PINA  COLADA  ";

TEST_F(Question, TheTwoDialogsAndTheWordsBetweenThem) {
  ASSERT_TRUE(ask("<snap><Enter><snap><Enter>"));
  ASSERT_EQ(front->snapshots.size(), 2u);
  const pc::Snapshot& first = snap(0);
  EXPECT_EQ(text_of(first, 10, 12, 52), " The following question will help determine the type");
  EXPECT_EQ(text_of(first, 11, 12, 56), " of display and adapter card installed in your computer.");
  EXPECT_EQ(text_of(first, 14, 59, 4), "Okay");
  EXPECT_EQ(first.cells[(9 * 80 + 10) * 2], 218) << "a single-line frame from (9, 10)";
  EXPECT_EQ(attr_of(first, 10, 12), 0x70);
  EXPECT_EQ(attr_of(first, 17, 11), 0x07) << "kind 0 has no shadow";
  EXPECT_EQ(text_of(first, 6, 0, 80), std::string(80, ' ')) << "mode 3 cleared the screen";
  EXPECT_TRUE(first.hidden);

  const pc::Snapshot& second = snap(1);
  EXPECT_EQ(text_of(second, 6, 25, sizeof words - 1), words);
  const uint8_t colours[] = {0x04, 0x05, 0x0A, 0x0E};
  const int starts[] = {25, 32, 39, 45};
  for (int w = 0; w < 4; ++w) EXPECT_EQ(attr_of(second, 6, starts[w]), colours[w]) << w;
  EXPECT_EQ(attr_of(second, 6, 52), 0x0E) << "the last word's trailing blanks";
  EXPECT_EQ(attr_of(second, 6, 53), 0x07);
  EXPECT_EQ(second.cells[(8 * 80 + 16) * 2], 218) << "the second dialog's top edge is row 8";
  const char* lines[] = {"Do the words above appear: ",       "",
                         "ILLEGIBLE, fuzzy or broken up ?",   "SAME, in shades of the same color.",
                         "DIFFERENT, in different colors ?",  "",
                         "For LCD monitors select ILLEGIBLE."};
  for (int i = 0; i < 7; ++i)
    EXPECT_EQ(text_of(second, 9 + i, 23, std::strlen(lines[i])), lines[i]);
  EXPECT_EQ(text_of(second, 18, 22, 9), "Illegible");
  EXPECT_EQ(text_of(second, 18, 39, 4), "Same");
  EXPECT_EQ(text_of(second, 18, 51, 9), "Different");
  EXPECT_EQ(attr_of(second, 18, 21), 0x07) << "Illegible is highlighted first";
  EXPECT_EQ(attr_of(second, 18, 39), 0x70);
}

TEST_F(Question, EachAnswerGivesItsTypePaletteAndSettings) {
  struct Case {
    const char* keys;
    int16_t type;
    const uint8_t* palette;
    const char* settings;
    std::size_t tones;
  } cases[] = {
      {"<Enter><Enter>", 2, mono_palette, "2 1 0", 0},             // Illegible, selected first
      {"<Enter><Right><Enter>", 3, shade_palette, "3 1 0", 0},     // Same
      {"<Enter>d<Enter>", 1, colour_palette, "1 1 0", 0},          // Different
      {"<Esc><Esc><Left><Space>", 1, colour_palette, "1 1 0", 2},  // Esc only leaves the first
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    fs::remove(settings_file());
    ASSERT_TRUE(ask(c.keys));
    EXPECT_EQ(front->keys_left(), 0u);
    EXPECT_EQ(display_type, c.type);
    EXPECT_EQ(std::memcmp(attr_palette, c.palette, sizeof attr_palette), 0);
    EXPECT_EQ(settings(), c.settings);
    EXPECT_EQ(machine->tones.size(), c.tones);
    for (int col = 0; col < 80; ++col) {
      ASSERT_EQ(ch(6, col), ' ') << col;
      ASSERT_EQ(attr(6, col), 0x07) << col;
    }
    EXPECT_EQ(machine->cursor[0].row, 3);
    EXPECT_EQ(machine->cursor[0].col, 8) << "one column on from the start-up blank";
    EXPECT_EQ(get_cursor_kind(), 1);
    EXPECT_EQ(machine->active_page, 0);
    give_back_save_buffer();
  }
}

TEST_F(Question, IsAskedOncePerSettingsFile) {
  ASSERT_TRUE(ask("<Enter><Right><Enter>"));
  give_back_save_buffer();
  ASSERT_TRUE(ask("")) << "asked again";
  EXPECT_EQ(display_type, 3);
  EXPECT_EQ(settings(), "3 1 0");
  EXPECT_EQ(ch(6, 40), 'X') << "the mode was not set again";
}

TEST_F(Question, WithoutTheScreenNoAnswerIsTakenOrKept) {
  // Before open_screen the dialogs show nothing and give -1: no one answered.
  struct Case {
    const char* before;  // attrib.dat, or null for none
    const char* fault;
  } cases[] = {
      {nullptr, "a settings file was made from an answer no one gave"},
      {"0 0 0", "the settings file was marked asked and took the shades"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    fs::remove(settings_file());
    if (c.before) std::ofstream(settings_file(), std::ios::binary) << c.before;
    desc.adapter = *pc::adapter_by_name("cga");
    boot_library();
    EXPECT_EQ(detect_display(), 0);
    EXPECT_EQ(fs::exists(settings_file()), c.before != nullptr);
    if (c.before) {
      EXPECT_EQ(settings(), c.before);
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(drive_c.path()), {}), c.before ? 1 : 0)
        << "a temporary file was left";
  }
}

TEST_F(Question, AnAnswerThatCannotBeKeptIsUsedForThisRun) {
  // Every temporary name of the settings file is taken and there is none to
  // rewrite: the answer is this run's, and the run is told so.
  take_temporary_names(drive_c.path() / "ATTRIB");
  ASSERT_TRUE(ask("<Enter><Right><Enter>"));
  EXPECT_EQ(display_type, 3);
  EXPECT_EQ(std::memcmp(attr_palette, shade_palette, sizeof attr_palette), 0);
  EXPECT_FALSE(fs::exists(settings_file()));
  ASSERT_EQ(machine->error_lines.size(), 1u);
  EXPECT_EQ(machine->error_lines[0], "cannot write C:\\ATTRIB.DAT (" +
                                         (fs::canonical(drive_c.path()) / "ATTRIB.DAT").string() +
                                         "): its temporary file C:\\ATTRIB.$99 (" +
                                         (fs::canonical(drive_c.path()) / "ATTRIB.$99").string() +
                                         ") cannot be made: File exists");
}

// The same machine through the installer program, headless.
class QuestionInTheInstaller : public ::testing::Test {
 protected:
  // Runs corvana-install on drive C = `drive` with the CGA adapter; its exit
  // status and the screens of its dump, the final one first.
  struct Run {
    int status = -1;
    std::vector<std::vector<std::string>> screens, attrs;
  };
  Run run(const std::string& keys) {
    fs::path dump = out.path() / "dump.json";
    Run r;
    r.status = run_program({CORVANA_INSTALL_PROGRAM, "--drive", "C=" + drive.path().string(),
                            "--adapter", "cga", "--keys", keys, "--dump", dump.string()},
                           true);
    const Json json = read_json(read_file(dump));
    r.screens = dump_screens(json, "screen");
    r.attrs = dump_screens(json, "attrs");
    return r;
  }
  std::string settings() const { return read_file(drive.path() / "ATTRIB.DAT"); }
  TempDir drive, out;
};

TEST_F(QuestionInTheInstaller, AskedOnTheFirstRunOnly) {
  Run first = run("<snap><Enter><snap><Right><Enter><snap>");
  EXPECT_EQ(first.status, 3) << "the keys ran out at the drive prompt";
  ASSERT_EQ(first.screens.size(), 4u);
  EXPECT_NE(first.screens[1][10].find("The following question will help determine the type"),
            std::string::npos);
  EXPECT_EQ(first.screens[2][6], std::string(25, ' ') + words + std::string(27, ' '));
  auto cells = [](const char* hex, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += hex;
    return s;
  };
  EXPECT_EQ(first.attrs[2][6], cells("07", 25) + cells("04", 7) + cells("05", 7) + cells("0A", 6) +
                                   cells("0E", 8) + cells("07", 27));
  EXPECT_NE(first.screens[2][12].find("SAME, in shades of the same color."), std::string::npos);
  EXPECT_EQ(first.screens[3][5].rfind("Which drive do you want Corvana on?", 0), 0u);
  EXPECT_EQ(first.screens[3][6], std::string(80, ' '));
  EXPECT_EQ(first.attrs[3][6], cells("07", 80));
  EXPECT_EQ(settings(), "3 1 0");

  Run second = run("<snap>");
  EXPECT_EQ(second.status, 3);
  ASSERT_EQ(second.screens.size(), 2u);
  EXPECT_EQ(second.screens[1][5].rfind("Which drive do you want Corvana on?", 0), 0u)
      << "the first wait is the drive prompt: no question";
  EXPECT_EQ(second.screens[1][10], std::string(80, ' '));
  EXPECT_EQ(settings(), "3 1 0");
}

TEST_F(Startup, BlankAtTheCursorAndTheCursorMovesOn) {
  desc.adapter = *pc::adapter_by_name("vga");
  boot_library();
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
  boot_library();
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
  boot_library();
  menu_table[50] = reinterpret_cast<menu_record*>(&desc);
  ASSERT_EQ(open_screen(), 1);
  for (menu_record* slot : menu_table) EXPECT_EQ(slot, nullptr);
}

// --- A fresh start for the next run -------------------------------------------

TEST_F(Startup, ResetLibraryStateGivesTheNextRunAFreshStart) {
  // A run that ends with every layer's state changed and nothing given back:
  // pages, function keys and help index, settings and save-file folders, a
  // menu and the shared empty text, three windows with heap copies, the
  // screen open.
  fs::create_directory(drive_c.path() / "OLD");
  ASSERT_EQ(start("vga", nullptr), 1);
  vid_set_page(2);
  vid_set_page_cursor(0, 0, 3);
  set_all_fkeys(1);
  help_index = 9;
  std::strcpy(settings_dir, "C:\\OLD\\");
  std::strcpy(save_file_dir, "C:\\OLD\\");
  ASSERT_EQ(new_menu(), 1);
  menu_empty_text[0] = 'X';
  for (int i = 0; i < 3; ++i) ASSERT_EQ(open_window(5, 10, 15, 60, 0, 0x1F, 0, 1), 1);
  uint8_t* const last_buffer = save_buffer;
  menu_record* const last_menu = menu_table[1];
  std::vector<uint8_t*> last_copies;
  for (int i = 17; i < 20; ++i) last_copies.push_back(window_stack[i].saved_block);
  const std::size_t held = machine->heap_in_use;

  reset_library_state();
  EXPECT_EQ(machine->heap_in_use, held) << "the reset frees nothing";
  // What the last run left, given back on its own machine. The window copies
  // are kept until the end, for the check of the region saver below.
  free_block(last_buffer, save_buffer_bytes);
  free_block(last_menu, sizeof(menu_record));
  fs::remove(settings_file());

  // The next run, on a fresh machine booted without another reset.
  boot(keys_of("x"));
  EXPECT_EQ(open_window(5, 10, 15, 60, 0, 0x1F, 0, 1), 0) << "no screen before start-up";
  for (const window_entry& e : window_stack) EXPECT_EQ(e.saved_block, nullptr) << "an old entry";
  EXPECT_EQ(dialog_pop_effect(), 3) << "display type 0 keeps dialogs in memory";
  for (uint8_t a : attr_palette) EXPECT_EQ(a, 0) << "no palette before start-up";
  EXPECT_STREQ(save_file_dir, "");
  for (int16_t n = 1; n <= 10; ++n) EXPECT_EQ(fkey_enabled(n), 0) << "F" << n;
  EXPECT_EQ(new_menu(), 1) << "the menu table is empty";
  EXPECT_EQ(get_menu_string(1, 1)[0], '\0') << "the shared empty text is empty again";
  release_all_menus();

  ASSERT_EQ(open_screen(), 1);
  EXPECT_EQ(settings(), "11 0 0") << "the settings file is in C:\\";
  EXPECT_FALSE(fs::exists(drive_c.path() / "OLD" / "ATTRIB.DAT"));

  // An entry set up by hand naming a block the last run's window kept is no
  // copy of this run's: restoring it reads nothing and gives nothing back.
  const std::size_t heap = machine->heap_in_use;
  const window_entry top = window_stack[19];
  const int16_t free_before = free_windows;
  fill_block(save_buffer, save_buffer_bytes, 0xEE);
  free_windows = 19;
  window_stack[19] = {5, 10, 15, 60, 1, 0x1F, last_copies.back()};
  restore_region(5, 10, 15, 60);
  EXPECT_EQ(machine->heap_in_use, heap);
  EXPECT_EQ(save_buffer[0], 0xEE);
  window_stack[19] = top;
  free_windows = free_before;

  // Output goes to page 0, the page on view, and a window on the next page
  // shows a copy of it.
  print_at(0, 0, "fresh");
  EXPECT_EQ(row(0).substr(0, 5), "fresh");
  ASSERT_EQ(open_window(5, 10, 15, 60, 4, 0x1F, 0, 1), 1);
  EXPECT_EQ(row(0).substr(0, 5), "fresh");
  EXPECT_EQ(close_window(4), 1);
  show_help_index();
  EXPECT_EQ(row(24).substr(0, 27), "Help Function -- Index is 0");
  // Twenty windows deep, and no more.
  for (int i = 0; i < window_stack_size; ++i) {
    ASSERT_EQ(open_window(5, 10, 15, 60, 0, 0x1F, 0, 1), 1) << i;
  }
  EXPECT_EQ(open_window(5, 10, 15, 60, 0, 0x1F, 0, 1), 0);
  for (int i = 0; i < window_stack_size; ++i) EXPECT_EQ(close_window(0), 1) << i;

  // The last run's copies, unless a failure above gave one back already.
  if (!HasFailure()) {
    for (uint8_t* copy : last_copies) free_block(copy, 11 * 51 * 2);
  }
}

}  // namespace
}  // namespace corvana::testing
