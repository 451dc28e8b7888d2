// The console layer as the user meets it: text, cells and cursor on the
// emulated screen, key codes from scripted BIOS key words, tones on the
// emulated speaker, waits on the emulated clock, and the display probes on
// each adapter.
#include "console/console.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library_case.h"
#include "pc/key_words.h"
#include "pc/pc.h"
#include "screen/screen_state.h"

namespace corvana {
namespace {

namespace bios = pc::bios;
using testing::key;

// The speaker's pitch for a tone asked at `hz`, to the nearest hertz: the
// timer divides its clock by the divisor computed from the larger numerator.
constexpr int sounded(int hz) {
  int divisor = 1331000 / hz;
  return (1193182 + divisor / 2) / divisor;
}

std::vector<std::pair<int, int>> tones_of(const pc::Machine& m) {
  std::vector<std::pair<int, int>> out;
  for (const pc::Tone& t : m.tones) out.emplace_back(t.hz, t.ms);
  return out;
}

const std::vector<std::pair<int, int>> reject_tones = {{sounded(1250), 40}, {sounded(850), 40}};

class Console : public testing::LibraryCase {
 protected:
  void SetUp() override {
    LibraryCase::SetUp();
    reset_console_state();
    reset_screen_state();
  }

  std::pair<int, int> cursor(int page = 0) const {
    return {machine->cursor[static_cast<std::size_t>(page)].row,
            machine->cursor[static_cast<std::size_t>(page)].col};
  }
  std::pair<int, int> shape() const { return {machine->cursor_start, machine->cursor_end}; }
  std::vector<std::pair<int, int>> tones() const { return tones_of(*machine); }
  // The character of a cell of any page, straight from video memory.
  uint8_t page_ch(int page, int r, int c) const {
    return machine->vram[static_cast<std::size_t>(page) * pc::page_bytes +
                         static_cast<std::size_t>(r * 80 + c) * 2];
  }
};

// --- Keys ------------------------------------------------------------------

TEST_F(Console, ReadKeyTranslatesExtendedKeysByTheTable) {
  struct Case {
    uint16_t word;
    uint8_t code;
  };
  const std::vector<Case> cases = {
      {bios::Alt('f'), 214},            // Alt-F: one of the codes the table holds as it stands
      {bios::Alt('v'), 214},            // Alt-V shares 214 with Alt-F
      {bios::Alt('w'), 216},            // Alt-W is 216, not W + 128
      {bios::Alt('h'), 216},            // Alt-H shares 216
      {bios::Alt('x'), 216},            // Alt-X shares 216
      {bios::Alt('j'), 218},            // Alt-J shares 218 with Alt-Z
      {bios::Alt('z'), 218},            // Alt-Z
      {bios::Alt('q'), 209},            // Alt-Q: the first Alt-letter row starts at 10h
      {bios::Alt('m'), 205},            // Alt-M: the last Alt-letter
      {bios::CtrlPgUp, 186},            // Ctrl-PgUp, the last entry of the table
      {bios::Alt('9'), 185},            // Alt-9
      {bios::Alt('0'), 176},            // Alt-0 comes after Alt-9
      {bios::F(1), key_f1},             // F1
      {bios::F(10), key_f10},           // F10
      {bios::ShiftF(1), 144},           // Shift-F1
      {bios::AltF(10), 233},            // Alt-F10
      {bios::ShiftTab, key_shift_tab},  // Shift-Tab
      // each key of the cursor block as the library's code for it: a key word
      // misnamed would read as another key
      {bios::Home, key_home},
      {bios::Up, key_up},
      {bios::PgUp, key_pgup},
      {bios::Left, key_left},
      {bios::Right, key_right},
      {bios::End, key_end},
      {bios::Down, key_down},
      {bios::PgDn, key_pgdn},
      {bios::Ins, key_ins},
      {bios::Del, key_del},
      {0x0000, 0},              // scan code 0 has no entry
      {0x4C00, 0},              // keypad 5 has no entry
      {0x8F00, 0},              // the table's last scan code has no entry
      {0x9000, 0},              // past the table: 0, never a read beyond it
      {0xFF00, 0},              // the highest scan code
      {0x00E1, 225},            // Alt+keypad 225: the character itself, whatever the scan code
      {bios::Typed('a'), 'a'},  // a plain character
      // the keys that type a control character give it, as the library's code
      {bios::Enter, key_enter},
      {bios::Esc, key_esc},
      {bios::Tab, key_tab},
      {bios::Backspace, key_backspace},
      {0x01FF, 255},  // the highest character
  };
  std::vector<pc::KeyEvent> script;
  for (const Case& c : cases) script.push_back(key(c.word));
  boot(script);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(read_key(), c.code);
  }
}

TEST_F(Console, FunctionKeysAreTheCodesF1ToF10) {
  EXPECT_EQ(is_function_key(128), 1);
  EXPECT_EQ(is_function_key(137), 1);
  EXPECT_EQ(is_function_key(127), 0);
  EXPECT_EQ(is_function_key(138), 0);
  EXPECT_EQ(is_function_key(0x180), 1);  // only the low byte counts
  EXPECT_EQ(is_function_key(-1), 0);
}

TEST_F(Console, FlushKeysDropsTypeAheadOnly) {
  boot({{pc::KeyEvent::Kind::key, bios::Typed('a'), true},
        {pc::KeyEvent::Kind::key, bios::F(1), true},
        key(bios::Typed('c'))});
  EXPECT_EQ(flush_keys(), 1);
  EXPECT_EQ(read_key(), 'c');
}

// --- Text ------------------------------------------------------------------

TEST_F(Console, PrintAtWrapsFromTheBottomRightToTheTopLeft) {
  boot();
  vid_write_run(24, 70, 10, ' ', 0x1E);
  EXPECT_EQ(print_at(24, 75, "ABCDEFGH"), 1);
  EXPECT_EQ(row(24).substr(75), "ABCDE");
  EXPECT_EQ(row(0).substr(0, 4), "FGH ");
  EXPECT_EQ(attr(24, 75), 0x1E);  // the text takes the attributes on screen
  EXPECT_EQ(attr(0, 0), 0x07);
  EXPECT_EQ(cursor(), std::make_pair(0, 3));
}

TEST_F(Console, NewlineOnTheLastRowGoesToTheTop) {
  boot();
  vid_set_cursor(24, 10);
  vid_write_text("\nX");
  EXPECT_EQ(ch(0, 0), 'X');
  EXPECT_EQ(ch(24, 10), ' ');
  EXPECT_EQ(cursor(), std::make_pair(0, 1));
}

TEST_F(Console, TextInOneAttributeWrapsAndShowsControlGlyphs) {
  boot();
  vid_set_cursor(3, 79);
  vid_write_text_attr("A\x01", 0x4F);
  EXPECT_EQ(ch(3, 79), 'A');
  EXPECT_EQ(ch(4, 0), 0x01);
  EXPECT_EQ(attr(3, 79), 0x4F);
  EXPECT_EQ(attr(4, 0), 0x4F);
  EXPECT_EQ(cursor(), std::make_pair(4, 1));
}

TEST_F(Console, ConsolePrintDoesNotWrap) {
  boot();
  vid_set_cursor(0, 78);
  console_print("%s", "ABC");
  EXPECT_EQ(row(0).substr(78), "AB");
  EXPECT_EQ(ch(1, 0), 'C');  // column 80 is where screen memory goes on
  EXPECT_EQ(cursor(), std::make_pair(0, 81));
  vid_set_cursor(24, 5);
  console_print("\n");
  EXPECT_EQ(cursor(), std::make_pair(25, 0));  // the row is not limited either
}

TEST_F(Console, ConsolePrintCutsALongResult) {
  boot();
  // Nothing past the formatting buffer reaches the screen.
  console_print("%s%s", std::string(2047, '.').c_str(), "ZZZZ");
  for (int r = 0; r < 25; ++r) EXPECT_EQ(row(r).find('Z'), std::string::npos) << r;
}

TEST_F(Console, SwapAttrExchangesTheNibbles) {
  EXPECT_EQ(swap_attr(0x1F), 0xF1);
  EXPECT_EQ(swap_attr(0x70), 0x07);
}

// --- Cells, runs and rectangles ---------------------------------------------

TEST_F(Console, RunsGoOnInScreenMemoryOrder) {
  boot();
  vid_write_run(3, 78, 4, 'R', 0x1E);
  EXPECT_EQ(row(3).substr(78), "RR");
  EXPECT_EQ(row(4).substr(0, 3), "RR ");
  EXPECT_EQ(attr(4, 1), 0x1E);
  EXPECT_EQ(cursor(), std::make_pair(3, 82));  // past column 79 on the starting row

  vid_write_column(5, 2, 3, 'C', 0x2F);
  for (int r = 5; r < 8; ++r) EXPECT_EQ(attr(r, 2), 0x2F) << r;
  EXPECT_EQ(ch(8, 2), ' ');
  EXPECT_EQ(cursor(), std::make_pair(8, 2));

  vid_write_chars_here(2, 'k');  // the attributes on screen stay
  EXPECT_EQ(row(8).substr(2, 3), "kk ");
  EXPECT_EQ(attr(8, 2), 0x07);
  EXPECT_EQ(cursor(), std::make_pair(8, 4));

  vid_write_column_here(2, 'c', 0x30);
  EXPECT_EQ(ch(9, 4), 'c');
  EXPECT_EQ(attr(9, 4), 0x30);
  EXPECT_EQ(cursor(), std::make_pair(10, 4));

  vid_write_chars_column_here(2, 'd');
  EXPECT_EQ(ch(11, 4), 'd');
  EXPECT_EQ(attr(11, 4), 0x07);
  EXPECT_EQ(cursor(), std::make_pair(12, 4));

  vid_write_run_here(2, 'h', 0x40);
  EXPECT_EQ(attr(12, 5), 0x40);
  EXPECT_EQ(cursor(), std::make_pair(12, 6));
}

TEST_F(Console, CountsOfZeroOrLessWriteNothing) {
  boot();
  vid_set_cursor(7, 7);
  for (int16_t count : {int16_t{0}, int16_t{-1}, int16_t{-32768}}) {
    SCOPED_TRACE(count);
    vid_write_run(1, 1, count, 'X', 0x70);
    vid_write_column(1, 1, count, 'X', 0x70);
    vid_write_run_here(count, 'X', 0x70);
    vid_write_column_here(count, 'X', 0x70);
    vid_write_chars_here(count, 'X');
    vid_write_chars_column_here(count, 'X');
    vid_recolour_run(1, 1, count, 0x70);
    EXPECT_EQ(ch(1, 1), ' ');
    EXPECT_EQ(attr(1, 1), 0x07);
    EXPECT_EQ(ch(7, 7), ' ');
    EXPECT_EQ(cursor(), std::make_pair(7, 7));
  }
}

TEST_F(Console, RecolourKeepsTheCharacters) {
  boot();
  print_at(2, 10, "abc");
  vid_recolour_run(2, 10, 2, 0x5E);
  EXPECT_EQ(row(2).substr(10, 3), "abc");
  EXPECT_EQ(attr(2, 10), 0x5E);
  EXPECT_EQ(attr(2, 11), 0x5E);
  EXPECT_EQ(attr(2, 12), 0x07);
  EXPECT_EQ(vid_read_cell(), 0x0700 | 'c');  // the cursor ends on 'c', not recoloured
  EXPECT_EQ(cursor(), std::make_pair(2, 12));
}

TEST_F(Console, SavedRectanglesRepaintFromTheBuffer) {
  boot();
  save_buffer = static_cast<uint8_t*>(alloc_block(save_buffer_bytes));
  ASSERT_NE(save_buffer, nullptr);
  print_at(1, 1, "abc");
  print_at(2, 1, "def");
  vid_recolour_run(2, 1, 3, 0x1F);

  save_rect_rows(1, 1, 2, 3);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(save_buffer), 12), std::string("a\x07"
                                                                               "b\x07"
                                                                               "c\x07"
                                                                               "d\x1f"
                                                                               "e\x1f"
                                                                               "f\x1f",
                                                                               12));
  EXPECT_EQ(cursor(), std::make_pair(2, 3));  // left on the last cell read

  // Row 1 of a three-wide row-order save starts at byte 2 x 1 x 3.
  vid_set_cursor(10, 20);
  vid_write_from_buffer(6, 3);
  EXPECT_EQ(row(10).substr(20, 4), "def ");
  EXPECT_EQ(attr(10, 22), 0x1F);
  EXPECT_EQ(cursor(), std::make_pair(10, 23));

  save_rect_columns(1, 1, 2, 3);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(save_buffer), 12), std::string("a\x07"
                                                                               "d\x1f"
                                                                               "b\x07"
                                                                               "e\x1f"
                                                                               "c\x07"
                                                                               "f\x1f",
                                                                               12));

  // The whole screen fills the buffer exactly; its last cell is (24, 79).
  print_at(24, 79, "Z");
  save_rect_rows(0, 0, 24, 79);
  EXPECT_EQ(save_buffer[3998], 'Z');
}

TEST_F(Console, BufferAccessesStayInTheBuffer) {
  boot();
  save_buffer = static_cast<uint8_t*>(alloc_block(save_buffer_bytes));
  ASSERT_NE(save_buffer, nullptr);
  save_buffer[3998] = 'L';
  save_buffer[3999] = 0x4E;
  vid_set_cursor(0, 0);
  vid_write_from_buffer(3998, 5);  // one cell is left in the buffer
  EXPECT_EQ(row(0).substr(0, 2), "L ");
  EXPECT_EQ(attr(0, 0), 0x4E);
  vid_write_from_buffer(-2, 5);  // before the buffer: nothing
  EXPECT_EQ(ch(0, 0), 'L');

  // A rectangle of 5000 bytes: reading stops with the buffer full, after
  // the 2000th cell.
  save_rect_rows(0, 0, 24, 99);
  EXPECT_EQ(cursor(), std::make_pair(19, 99));
}

TEST_F(Console, FillBlanksTheRectangle) {
  boot();
  print_at(4, 4, "xxxxx");
  vid_fill_rect(3, 5, 5, 7, 0x1E);
  EXPECT_EQ(row(4).substr(4, 5), "x   x");
  for (int r = 3; r <= 5; ++r) {
    EXPECT_EQ(attr(r, 4), 0x07) << r;
    for (int c = 5; c <= 7; ++c) EXPECT_EQ(attr(r, c), 0x1E) << r << "," << c;
  }
  EXPECT_EQ(cursor(), std::make_pair(5, 7));
}

TEST_F(Console, ScrollMovesOrBlanksTheRectangle) {
  boot();
  print_at(1, 0, "one");
  print_at(2, 0, "two");
  print_at(3, 0, "six");
  vid_scroll_rect(1, 0, 3, 9, 0x70, 1, 0);
  EXPECT_EQ(row(1).substr(0, 3), "two");
  EXPECT_EQ(row(2).substr(0, 3), "six");
  EXPECT_EQ(attr(3, 0), 0x70);
  vid_scroll_rect(1, 0, 3, 9, 0x20, 1, 1);
  EXPECT_EQ(row(2).substr(0, 3), "two");
  EXPECT_EQ(attr(1, 9), 0x20);
  vid_scroll_rect(1, 0, 3, 9, 0x40, 0, 0);  // lines 0 blanks it all
  EXPECT_EQ(row(2).substr(0, 3), "   ");
  EXPECT_EQ(attr(2, 9), 0x40);
  EXPECT_EQ(attr(2, 10), 0x07);
}

// --- Pages and mode --------------------------------------------------------

TEST_F(Console, DisplayPagesOutsideZeroToThreeAreRefused) {
  boot();
  EXPECT_EQ(vid_set_page(2), 1);
  EXPECT_EQ(machine->active_page, 2);
  EXPECT_EQ(displayed_page, 2);
  EXPECT_EQ(vid_set_page(4), 0);
  EXPECT_EQ(vid_set_page(-1), 0);
  EXPECT_EQ(machine->active_page, 2);
  EXPECT_EQ(displayed_page, 2);
}

TEST_F(Console, VideoServicesAddressTheCurrentPageNotThePageOnView) {
  boot();
  vid_set_page_cursor(3, 4, 1);
  EXPECT_EQ(current_page, 1);
  EXPECT_EQ(cursor(1), std::make_pair(3, 4));
  vid_write_text("hi");
  EXPECT_EQ(page_ch(1, 3, 4), 'h');
  EXPECT_EQ(ch(3, 4), ' ');  // page 0 is still on view
  EXPECT_EQ(machine->active_page, 0);
  int16_t r = 0, c = 0;
  vid_get_cursor(&r, &c);
  EXPECT_EQ(std::make_pair(r, c), std::make_pair(int16_t{3}, int16_t{6}));
}

TEST_F(Console, ModeIsSetAndRead) {
  boot();
  EXPECT_EQ(vid_get_mode(), 3);
  vid_set_mode(7);
  EXPECT_EQ(vid_get_mode(), 7);
}

// --- Cursor kinds ----------------------------------------------------------

TEST_F(Console, CursorKindsSetTheGroupsScanLinesAndReadBack) {
  struct Case {
    int16_t type;
    int16_t kind;
    int start, end;
  };
  const std::vector<Case> cases = {
      {0, 0, 0x2C, 13},  // hidden: the hide bit with start line 12
      {0, 1, 12, 13},    // mono underline
      {0, 2, 10, 12},    // mono thick
      {0, 3, 4, 9},      // mono half block
      {10, 1, 12, 13},   // Hercules is in the mono group
      {10, 3, 4, 9},     // ... for every kind
      {1, 1, 7, 7},      // small underline
      {1, 2, 6, 7},      // small thick
      {1, 3, 2, 5},      // small half block
      {-1, 1, 7, 7},     // negative types are in the small group
      {3, 0, 0x2C, 13},  // hidden is the same in every group
      {3, 2, 6, 7},      // the last small type
      {4, 1, 6, 7},      // large underline: the first large type
      {11, 2, 5, 7},     // large thick
      {12, 3, 4, 5},     // large half block
  };
  boot();
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "type " << c.type << " kind " << c.kind);
    display_type = c.type;
    EXPECT_EQ(set_cursor_kind(c.kind), 1);
    EXPECT_EQ(shape(), std::make_pair(c.start, c.end));
    EXPECT_EQ(get_cursor_kind(), c.kind);
  }
}

TEST_F(Console, ForeignShapesReadAsTheFirstMatchingKind) {
  struct Case {
    int16_t type;
    uint8_t start, end;
    int16_t kind;
  };
  const std::vector<Case> cases = {
      {1, 6, 7, 2},      // small group: 6-7 is its own thick
      {11, 6, 7, 1},     // large group: 6-7 is its underline
      {0, 6, 7, 3},      // mono group tries only the mono pairs
      {1, 5, 7, 2},      // small group falls back on the large pairs
      {1, 12, 13, 1},    // ... and then on the mono pairs
      {11, 10, 12, 2},   // large group falls back on the mono pairs
      {11, 11, 12, 3},   // a shape in no list reads as a half block
      {0, 11, 12, 3},    // ... in every group
      {1, 11, 12, 3},    // ... the small one too
      {11, 0x26, 7, 0},  // the hide bit wins over the lines
  };
  boot();
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "type " << c.type << " lines " << int{c.start} << "-" << int{c.end});
    display_type = c.type;
    machine->cursor_start = c.start;
    machine->cursor_end = c.end;
    EXPECT_EQ(get_cursor_kind(), c.kind);
  }
}

TEST_F(Console, CursorKindsOutsideZeroToThreeDoNothing) {
  boot();
  display_type = 11;
  set_cursor_kind(2);
  EXPECT_EQ(set_cursor_kind(4), 1);
  EXPECT_EQ(set_cursor_kind(-1), 1);
  EXPECT_EQ(shape(), std::make_pair(5, 7));
}

// --- Tones and waits -------------------------------------------------------

TEST_F(Console, TonesSoundOnlyFrom21HzWithADuration) {
  struct Case {
    int16_t hz, units;
    std::vector<std::pair<int, int>> heard;
  };
  const std::vector<Case> cases = {
      {20, 10, {}},                        // below 21 Hz the divisor does not fit 16 bits
      {21, 10, {{sounded(21), 100}}},      // 21 Hz is the lowest that sounds
      {550, 0, {}},                        // no duration
      {550, -5, {}},                       // a negative duration
      {550, 1, {{493, 10}}},               // one unit is 10 ms; 550 sounds near 493 Hz
      {32767, 2, {{sounded(32767), 20}}},  // the highest frequency
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.hz << " Hz, " << c.units << " units");
    boot();
    speaker_tone(c.hz, c.units);
    EXPECT_EQ(tones(), c.heard);
    EXPECT_EQ(pc::inp(0x61) & 3, 0);  // the speaker gate is put back
  }
}

TEST_F(Console, BeepsAreTheirTones) {
  boot();
  EXPECT_EQ(error_beep(), 1);
  reject_beep();
  std::vector<std::pair<int, int>> want = {{493, 550}};
  want.insert(want.end(), reject_tones.begin(), reject_tones.end());
  EXPECT_EQ(tones(), want);
  EXPECT_EQ(now_us(), 630000u);  // the tones hold the program for their length
}

TEST_F(Console, WaitSecondsWaitsOnTheClock) {
  boot();
  uint64_t before = now_us();
  EXPECT_EQ(wait_seconds(0.3), 1);
  EXPECT_GE(now_us() - before, 300000u);
  EXPECT_LE(now_us() - before, 320000u);
}

TEST_F(Console, WaitAcrossMidnightEnds) {
  boot();
  EXPECT_EQ(dos_set_time(23, 59, 59), 255);
  uint64_t before = now_us();
  EXPECT_EQ(wait_seconds(1.5), 1);
  EXPECT_GE(now_us() - before, 1500000u);
  EXPECT_LE(now_us() - before, 1520000u);
  int16_t h = -1, m = -1, s = -1, hs = -1;
  dos_get_time(&h, &m, &s, &hs);
  EXPECT_EQ(h, 0);
  EXPECT_EQ(m, 0);
}

TEST_F(Console, RefusedTimesAreReported) {
  boot();
  EXPECT_EQ(dos_set_time(24, 0, 0), 0);
  EXPECT_EQ(dos_set_time(12, 60, 0), 0);
  EXPECT_EQ(dos_set_time(12, 30, 15), 255);
  int16_t h = -1, m = -1, s = -1, hs = -1;
  dos_get_time(&h, &m, &s, &hs);
  EXPECT_EQ(std::vector<int16_t>({h, m, s}), std::vector<int16_t>({12, 30, 15}));
}

// --- Function keys ---------------------------------------------------------

TEST_F(Console, F1AtStartIsRefused) {
  boot();
  EXPECT_EQ(handle_function_key(key_f1), 1);
  EXPECT_EQ(tones(), reject_tones);
  EXPECT_EQ(row(24), std::string(80, ' '));
}

TEST_F(Console, OtherFunctionKeysAreRefusedWhateverTheMask) {
  boot();
  set_all_fkeys(1);
  EXPECT_EQ(handle_function_key(129), 0);
  EXPECT_EQ(handle_function_key('a'), 0);
  std::vector<std::pair<int, int>> twice = reject_tones;
  twice.insert(twice.end(), reject_tones.begin(), reject_tones.end());
  EXPECT_EQ(tones(), twice);
  EXPECT_EQ(row(24), std::string(80, ' '));
}

TEST_F(Console, EnabledF1ShowsTheHelpLine) {
  boot({key(bios::Enter)});
  set_all_fkeys(1);
  vid_set_cursor(5, 6);
  EXPECT_EQ(handle_function_key(0x3B80), 1);  // only the low byte counts
  EXPECT_EQ(row(24).substr(0, 28), "Help Function -- Index is 0 ");
  EXPECT_EQ(tones(), reject_tones);
  EXPECT_EQ(front->keys_left(), 0u);  // it waited for the key
  EXPECT_EQ(cursor(), std::make_pair(5, 6));
  EXPECT_EQ(fkey_mask, 1023);
}

TEST_F(Console, HelpLineShowsTheHelpIndex) {
  boot({key(bios::Esc)});
  help_index = 42;
  show_help_index();
  EXPECT_EQ(row(24).substr(0, 29), "Help Function -- Index is 42 ");
}

TEST_F(Console, F1IsDisabledWhileTheHelpLineWaits) {
  boot();  // no key to answer the help line: the wait is cut short there
  set_all_fkeys(1);
  EXPECT_THROW(handle_function_key(key_f1), pc::KeysExhausted);
  EXPECT_EQ(row(24).substr(0, 27), "Help Function -- Index is 0");
  EXPECT_EQ(fkey_enabled(1), 0);
  EXPECT_EQ(fkey_mask, 1022);
}

TEST_F(Console, MaskBitsFollowEnableAndDisable) {
  EXPECT_EQ(fkey_bit(0), 1);
  EXPECT_EQ(fkey_bit(-3), 1);
  EXPECT_EQ(fkey_bit(9), 512);
  EXPECT_EQ(fkey_bit(16), 0);  // shifted out of 16 bits
  fkey_enable(3);
  fkey_enable(3);  // enabling twice adds the bit once
  EXPECT_EQ(fkey_mask, 4);
  fkey_disable(4);  // disabling a disabled key takes nothing away
  EXPECT_EQ(fkey_mask, 4);
  fkey_disable(3);
  EXPECT_EQ(fkey_mask, 0);
  set_all_fkeys(7);
  EXPECT_EQ(fkey_mask, 1023);
  set_all_fkeys(0);
  EXPECT_EQ(fkey_mask, 0);
}

TEST_F(Console, ReportFkeysListsEachKey) {
  struct Case {
    int16_t mask;
    std::string disabled;  // the keys listed as can't do
    const char* fault;
  };
  const std::vector<Case> cases = {
      {0, "1 2 3 4 5 6 7 8 9 10", "start: every key disabled"},
      {1023, "", "every key enabled"},
      {1023 - 4, "3", "one key disabled among the enabled"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    boot({key(bios::Space)});
    fkey_mask = c.mask;
    report_fkeys();
    for (int n = 1; n <= 10; ++n) {
      bool off = (" " + c.disabled + " ").find(" " + std::to_string(n) + " ") != std::string::npos;
      std::string line = (off ? "can't do F" : "can do F") + std::to_string(n);
      EXPECT_EQ(row(n - 1), line + std::string(80 - line.size(), ' '));
    }
    EXPECT_EQ(front->keys_left(), 0u);
    EXPECT_EQ(cursor(), std::make_pair(10, 0));
  }
}

// --- Probes ----------------------------------------------------------------

TEST_F(Console, ProbesAnswerEachAdapter) {
  struct Case {
    const char* adapter;
    int16_t vga, ega, hercules, mode;
  };
  const std::vector<Case> cases = {
      {"vga", 11, 9, 0, 3},           // VGA colour; it answers the EGA query as 256 KB
      {"vga-mono", 12, 4, 0, 7},      // VGA mono; the EGA answer drives a mono display
      {"mcga", 11, 0, 0, 3},          // MCGA colour, no EGA query
      {"mcga-mono", 12, 0, 0, 7},     // MCGA mono
      {"combo:01", 0, 0, 0, 7},       // combination code of a monochrome adapter
      {"combo:02", 1, 0, 0, 3},       // CGA
      {"combo:04", 6, 0, 0, 3},       // EGA colour
      {"combo:05", 4, 0, 0, 7},       // EGA mono
      {"combo:06", 4, 0, 0, 3},       // professional graphics
      {"combo:FF", 0, 0, 0, 3},       // a code not in the list
      {"ega64", -1, 6, 0, 3},         // no display-combination service; 64 KB
      {"ega128", -1, 7, 0, 3},        // 128 KB
      {"ega192", -1, 8, 0, 3},        // 192 KB
      {"ega256", -1, 9, 0, 3},        // 256 KB
      {"ega-mono", -1, 4, 0, 7},      // mono display comes before the memory
      {"ega-switch8", -1, 5, 0, 3},   // switch setting 8 comes before the memory
      {"ega:00,04,09", -1, 4, 0, 3},  // none of the tests holds
      {"cga", -1, 0, 0, 3},           // nothing answers; no mono status port
      {"mda", -1, 0, 0, 7},           // plain monochrome: bit 7 never clears
      {"hercules", -1, 0, 10, 7},     // Hercules: bit 7 comes and goes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.adapter);
    desc.adapter = *pc::adapter_by_name(c.adapter);
    boot();
    EXPECT_EQ(probe_vga(), c.vga);
    EXPECT_EQ(probe_ega(), c.ega);
    EXPECT_EQ(probe_hercules(), c.hercules);
    EXPECT_EQ(vid_get_mode(), c.mode);
  }
}

// --- State -----------------------------------------------------------------

TEST_F(Console, ResetPutsTheStartValuesBack) {
  current_page = 2;
  displayed_page = 3;
  fkey_mask = 1023;
  help_index = 9;
  reset_console_state();
  EXPECT_EQ(current_page, 0);
  EXPECT_EQ(displayed_page, 0);
  EXPECT_EQ(fkey_mask, 0);
  EXPECT_EQ(help_index, 0);
}

}  // namespace
}  // namespace corvana
