// The emulated machine as a program sees it: the video BIOS on screen memory,
// the adapters' answers, the keyboard buffer, the DOS clock and services, the
// speaker's tones and the heap budget.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "case_names.h"
#include "emulated.h"
#include "pc/dos_disk.h"
#include "pc/key_words.h"
#include "pc/pc.h"

namespace corvana::testing {
namespace {

namespace bios = pc::bios;
using pc::Regs;

Regs regs(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
  Regs r;
  r.ax = ax;
  r.bx = bx;
  r.cx = cx;
  r.dx = dx;
  return r;
}

Regs int10(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
  Regs r = regs(ax, bx, cx, dx);
  pc::int10(r);
  return r;
}

Regs int21(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
  Regs r = regs(ax, bx, cx, dx);
  pc::int21(r);
  return r;
}

// Byte offset of a cell in screen memory; past column 79 it goes on in memory order.
std::size_t cell(std::size_t page, std::size_t row, std::size_t col) {
  return page * pc::page_bytes + (row * 80 + col) * 2;
}

// Cursor of page `page` to (row, col), then an INT 10h write of `count` cells.
std::vector<Regs> write_at(uint8_t page, uint8_t row, uint8_t col, uint8_t fn, char c, uint8_t attr,
                           uint16_t count) {
  return {regs(0x0200, static_cast<uint16_t>(page << 8), 0, static_cast<uint16_t>(row << 8 | col)),
          regs(static_cast<uint16_t>(fn << 8 | static_cast<uint8_t>(c)),
               static_cast<uint16_t>(page << 8 | attr), count)};
}

std::vector<Regs> operator+(std::vector<Regs> a, const std::vector<Regs>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct CellIs {
  std::size_t offset;
  uint8_t ch, attr;
};

struct VideoCase {
  const char* name;
  std::vector<Regs> calls;
  std::vector<CellIs> expect;
};

// What a failure prints of a row: its name, which says what the calls are.
void PrintTo(const VideoCase& c, std::ostream* os) { *os << c.name; }

class VideoBios : public Emulated, public ::testing::WithParamInterface<VideoCase> {};

TEST_P(VideoBios, ScreenMemoryAfterCalls) {
  boot();
  for (Regs r : GetParam().calls) pc::int10(r);
  for (const CellIs& e : GetParam().expect) {
    ASSERT_LT(e.offset + 1, pc::video_memory_bytes);
    EXPECT_EQ(machine->vram[e.offset], e.ch) << "byte " << e.offset;
    EXPECT_EQ(machine->vram[e.offset + 1], e.attr) << "byte " << e.offset + 1;
  }
}

const Regs show_page1 = regs(0x0501);

INSTANTIATE_TEST_SUITE_P(
    Int10, VideoBios,
    ::testing::Values(
        // A run that stopped at column 79 instead of going on at the next row.
        VideoCase{
            "run_wraps",
            write_at(0, 0, 78, 0x09, 'X', 0x1E, 5),
            {{cell(0, 0, 79), 'X', 0x1E}, {cell(0, 1, 2), 'X', 0x1E}, {cell(0, 1, 3), ' ', 7}}},
        // A cursor past column 79 clipped instead of addressing memory further on.
        VideoCase{"cursor_past_79",
                  write_at(0, 0, 85, 0x09, 'Y', 0x2F, 1),
                  {{cell(0, 1, 5), 'Y', 0x2F}, {cell(0, 0, 79), ' ', 7}}},
        // A huge count from the last cell of page 7 ran off the end of screen memory.
        VideoCase{"huge_count_stops",
                  write_at(7, 24, 79, 0x09, 'Z', 0x4E, 0xFFFF),
                  {{cell(7, 24, 79), 'Z', 0x4E},
                   {pc::video_memory_bytes - 2, 'Z', 0x4E},
                   {cell(7, 24, 78), ' ', 7}}},
        // A cursor row far off the screen wrote outside the block or wrapped to its start.
        VideoCase{"far_row_writes_nothing",
                  write_at(7, 255, 255, 0x09, 'Q', 0x4E, 0xFFFF),
                  {{cell(0, 0, 0), ' ', 7}, {cell(7, 0, 0), ' ', 7}}},
        // A page beyond 7 was taken modulo 8 or indexed past the cursor table.
        VideoCase{"page_beyond_7",
                  write_at(9, 0, 0, 0x09, 'P', 0x4E, 3),
                  {{cell(1, 0, 0), ' ', 7}, {cell(0, 0, 0), ' ', 7}}},
        // AH=0Ah replaced the attributes on screen.
        VideoCase{
            "write_chars_keeps_attrs",
            write_at(0, 2, 0, 0x09, 'A', 0x1F, 3) + write_at(0, 2, 0, 0x0A, 'B', 0x70, 2),
            {{cell(0, 2, 0), 'B', 0x1F}, {cell(0, 2, 1), 'B', 0x1F}, {cell(0, 2, 2), 'A', 0x1F}}},
        // A write went to the page on view instead of the page in BH.
        VideoCase{"write_to_page_bh",
                  write_at(2, 3, 4, 0x09, 'W', 0x30, 1),
                  {{cell(2, 3, 4), 'W', 0x30}, {cell(0, 3, 4), ' ', 7}}},
        // Scrolling up lost the moved rows or left the vacated row unfilled.
        VideoCase{"scroll_up",
                  write_at(0, 1, 1, 0x09, 'a', 0x11, 1) + write_at(0, 2, 1, 0x09, 'b', 0x22, 1) +
                      std::vector<Regs>{regs(0x0601, 0x5F00, 0x0101, 0x0203)},
                  {{cell(0, 1, 1), 'b', 0x22},
                   {cell(0, 2, 1), ' ', 0x5F},
                   {cell(0, 0, 1), ' ', 7},
                   {cell(0, 1, 4), ' ', 7}}},
        // Scrolling down moved the rows the wrong way.
        VideoCase{
            "scroll_down",
            write_at(0, 1, 1, 0x09, 'a', 0x11, 1) +
                std::vector<Regs>{regs(0x0701, 0x5F00, 0x0101, 0x0203)},
            {{cell(0, 2, 1), 'a', 0x11}, {cell(0, 1, 1), ' ', 0x5F}, {cell(0, 3, 1), ' ', 7}}},
        // The scroll acted on the page in BH (or 0) instead of the page on view.
        VideoCase{"scroll_on_displayed_page",
                  write_at(0, 5, 5, 0x09, 'k', 0x11, 1) + write_at(1, 5, 5, 0x09, 'k', 0x11, 1) +
                      std::vector<Regs>{show_page1, regs(0x0600, 0x1F00, 0x0000, 0x184F)},
                  {{cell(1, 5, 5), ' ', 0x1F}, {cell(0, 5, 5), 'k', 0x11}}},
        // A rectangle past row 24 or column 79 was not clamped and spilled into the next page.
        VideoCase{"scroll_clamps",
                  {regs(0x0600, 0x1F00, 0x1800, 0xFFFF)},
                  {{cell(0, 24, 79), ' ', 0x1F},
                   {cell(0, 24, 0), ' ', 0x1F},
                   {cell(0, 24, 80), ' ', 7},
                   {cell(1, 0, 0), ' ', 7}}},
        // A rectangle with top below bottom was still blanked.
        VideoCase{"scroll_inverted_rect",
                  {regs(0x0600, 0x1F00, 0x0500, 0x034F)},
                  {{cell(0, 4, 0), ' ', 7}, {cell(0, 3, 0), ' ', 7}}},
        // A mode set left text on pages other than the one on view.
        VideoCase{"mode_set_clears_all_pages",
                  write_at(3, 0, 0, 0x09, 'M', 0x1F, 1) + write_at(0, 0, 0, 0x09, 'M', 0x1F, 1) +
                      std::vector<Regs>{regs(0x0003)},
                  {{cell(3, 0, 0), ' ', 7}, {cell(0, 0, 0), ' ', 7}}}),
    row_name);

TEST_F(Emulated, CursorShapeModeAndPageReadBack) {
  boot();
  int10(0x0200, 0x0300, 0, 0x1863);  // page 3 to row 24, column 99
  int10(0x0100, 0, 0x2C0D);
  Regs r = int10(0x0300, 0x0300);
  EXPECT_EQ(r.dh(), 24);
  EXPECT_EQ(r.dl(), 99);
  EXPECT_EQ(r.cx, 0x2C0D);
  EXPECT_EQ(int10(0x0300, 0x0000).dx, 0);  // other pages keep their own cursor

  int10(0x0503);
  int10(0x0508);  // no page 8: ignored
  r = int10(0x0F00);
  EXPECT_EQ(r.al(), 3);
  EXPECT_EQ(r.ah(), 80);
  EXPECT_EQ(r.bh(), 3);

  // A mode set puts back page 0, the cursors and the mode's own cursor shape.
  int10(0x0007);
  r = int10(0x0300, 0x0300);
  EXPECT_EQ(r.dx, 0);
  EXPECT_EQ(r.cx, 0x0B0C);
  EXPECT_EQ(int10(0x0F00).bx >> 8, 0);
  EXPECT_EQ(int10(0x0F00).al(), 7);
  int10(0x0042);  // a mode the adapter lacks is taken as 3
  EXPECT_EQ(int10(0x0F00).al(), 3);
}

TEST_F(Emulated, ReadCellAtCursorAndOffTheBlock) {
  boot();
  int10(0x0200, 0, 0, 0x0A0A);
  int10(0x09C9, 0x004E, 1);
  EXPECT_EQ(int10(0x0800).ax, 0x4EC9);
  EXPECT_EQ(row(10).substr(0, 13), "          ╔");
  int10(0x0200, 0x0700, 0, 0xFFFF);
  EXPECT_EQ(int10(0x0800, 0x0700).ax, 0x0720);
  EXPECT_EQ(int10(0x0800, 0x0900).ax, 0x0720);
}

TEST_F(Emulated, StartsAsTheDescriptionSays) {
  desc.adapter = *pc::adapter_by_name("mda");
  desc.current_dir = "\\CORVANA";
  boot();
  EXPECT_EQ(int10(0x0F00).al(), 7);
  EXPECT_EQ(int10(0x0300).cx, 0x0B0C);
  for (std::size_t at = 0; at < pc::video_memory_bytes; at += 2) {
    ASSERT_EQ(machine->vram[at], ' ');
    ASSERT_EQ(machine->vram[at + 1], 7);
  }
  EXPECT_EQ(machine->current_dirs['C' - 'A'], "\\CORVANA");
  EXPECT_EQ(machine->current_dirs['A' - 'A'], "\\");
  EXPECT_NE(machine->drive('c'), nullptr);
  EXPECT_EQ(machine->drive('D'), nullptr);
}

// Counts what the front end is told about the screen.
class CountingFrontEnd : public pc::HeadlessFrontEnd {
 public:
  void video_changed(pc::Machine&) override { ++changes; }
  int changes = 0;
};

TEST(VideoFrontEnd, ChangesAreShownAndWritesPaced) {
  CountingFrontEnd front;
  pc::MachineDescription d;
  d.video_pace_us = 250;
  pc::Machine m(d, front);
  pc::MachineScope scope(m);
  front.changes = 0;
  uint64_t start = front.now_us();

  int10(0x0200, 0, 0, 0x0101);       // cursor: shown, not paced
  int10(0x0941, 0x0007, 3);          // write: shown, paced
  int10(0x0800);                     // read: neither
  int10(0x0600, 0x0700, 0, 0x0101);  // scroll: shown, paced
  int10(0x0501);                     // page: shown
  EXPECT_EQ(front.changes, 4);
  EXPECT_EQ(front.now_us() - start, 500u);
}

TEST(VideoFrontEnd, AnAreaPaintedCellByCellTakesTheTimeOfOneWrite) {
  // Single-cell writes at (row, column), in order; the writes whose time passes.
  struct Case {
    std::vector<std::pair<uint8_t, uint8_t>> cells;
    int paced;
    const char* what;
  } cases[] = {
      {{{3, 4}, {3, 5}, {3, 6}}, 1, "a row painted cell by cell took a write's time per cell"},
      {{{9, 2}, {8, 2}, {7, 2}}, 1, "a column painted upwards cell by cell"},
      {{{5, 0}, {5, 1}, {4, 0}, {4, 1}}, 1, "the next row of an area, from its first column"},
      {{{9, 7}, {8, 7}, {9, 6}, {8, 6}}, 1, "the next column of an area, from its first row"},
      {{{2, 2}, {6, 9}, {2, 3}}, 3, "cells apart are writes of their own"},
      {{{4, 4}, {4, 4}}, 2, "the same cell twice is two writes"},
  };
  // The video time the calls take on a fresh machine paced at 100 us a write.
  auto paced_us = [](const std::function<void()>& calls) {
    CountingFrontEnd front;
    pc::MachineDescription d;
    d.video_pace_us = 100;
    pc::Machine m(d, front);
    pc::MachineScope scope(m);
    const uint64_t start = front.now_us();
    calls();
    return front.now_us() - start;
  };
  // Runs of four cells, each where the last ended: a background painted in bands.
  EXPECT_EQ(paced_us([] {
              for (uint16_t col : {0, 4, 8}) {
                int10(0x0200, 0, 0, col);
                int10(0x0941, 0x0007, 4);
              }
            }),
            100u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(paced_us([&] {
                for (auto [row, col] : c.cells) {
                  int10(0x0200, 0, 0, static_cast<uint16_t>(row << 8 | col));
                  int10(0x0941, 0x0007, 1);
                }
              }),
              100u * static_cast<unsigned>(c.paced));
  }
  // A run of cells in one call, a scroll between, each take their time.
  EXPECT_EQ(paced_us([] {
              int10(0x0941, 0x0007, 1);
              int10(0x0600, 0x0700, 0, 0x0101);
              int10(0x0200, 0, 0, 0x0001);
              int10(0x0941, 0x0007, 1);
              int10(0x0200, 0, 0, 0x000A);
              int10(0x0941, 0x0007, 4);
            }),
            400u);
}

struct AdapterCase {
  const char* name;
  uint16_t vga_ax, vga_bx;  // after AX=1A00h with BX=FFFFh
  uint16_t ega_bx, ega_cx;  // after AH=12h BL=10h with CX=FFFFh
  uint8_t mode;
  uint8_t port_first, port_second;  // two readings of 3BAh
};

void PrintTo(const AdapterCase& c, std::ostream* os) { *os << "--adapter " << c.name; }

class Adapters : public Emulated, public ::testing::WithParamInterface<AdapterCase> {};

TEST_P(Adapters, AnswerTheBiosQueriesAndPorts) {
  const AdapterCase& c = GetParam();
  std::optional<pc::Adapter> a = pc::adapter_by_name(c.name);
  ASSERT_TRUE(a);
  desc.adapter = *a;
  boot();
  Regs v = int10(0x1A00, 0xFFFF);
  EXPECT_EQ(v.ax, c.vga_ax);
  EXPECT_EQ(v.bx, c.vga_bx);
  Regs e = int10(0x1200, 0x0010, 0xFFFF);
  EXPECT_EQ(e.bx, c.ega_bx);
  EXPECT_EQ(e.cx, c.ega_cx);
  EXPECT_EQ(int10(0x0F00).al(), c.mode);
  EXPECT_EQ(pc::inp(0x3BA), c.port_first);
  EXPECT_EQ(pc::inp(0x3BA), c.port_second);
}

// Each row guards the answers of one adapter name.
INSTANTIATE_TEST_SUITE_P(
    Names, Adapters,
    ::testing::Values(AdapterCase{"vga", 0x1A1A, 0x0008, 0x0003, 0xFF09, 3, 0xFF, 0xFF},
                      AdapterCase{"VGA-Mono", 0x1A1A, 0x0007, 0x0103, 0xFF09, 7, 0xFF, 0xFF},
                      AdapterCase{"mcga", 0x1A1A, 0x000C, 0x0010, 0xFFFF, 3, 0xFF, 0xFF},
                      AdapterCase{"mcga-mono", 0x1A1A, 0x000B, 0x0010, 0xFFFF, 7, 0xFF, 0xFF},
                      AdapterCase{"ega64", 0x1A00, 0xFFFF, 0x0000, 0xFF09, 3, 0xFF, 0xFF},
                      AdapterCase{"ega128", 0x1A00, 0xFFFF, 0x0001, 0xFF09, 3, 0xFF, 0xFF},
                      AdapterCase{"ega192", 0x1A00, 0xFFFF, 0x0002, 0xFF09, 3, 0xFF, 0xFF},
                      AdapterCase{"ega256", 0x1A00, 0xFFFF, 0x0003, 0xFF09, 3, 0xFF, 0xFF},
                      AdapterCase{"ega-mono", 0x1A00, 0xFFFF, 0x0103, 0xFF09, 7, 0xFF, 0xFF},
                      AdapterCase{"ega-switch8", 0x1A00, 0xFFFF, 0x0003, 0xFF08, 3, 0xFF, 0xFF},
                      AdapterCase{"cga", 0x1A00, 0xFFFF, 0x0010, 0xFFFF, 3, 0xFF, 0xFF},
                      // the plain monochrome adapter: bit 3 clear, no vertical sync in bit 7
                      AdapterCase{"mda", 0x1A00, 0xFFFF, 0x0010, 0xFFFF, 7, 0x80, 0x80},
                      // the Hercules card: bit 7 changes between readings
                      AdapterCase{"hercules", 0x1A00, 0xFFFF, 0x0010, 0xFFFF, 7, 0x80, 0x00},
                      AdapterCase{"combo:05", 0x1A1A, 0x0005, 0x0010, 0xFFFF, 7, 0xFF, 0xFF},
                      AdapterCase{"combo:4", 0x1A1A, 0x0004, 0x0010, 0xFFFF, 3, 0xFF, 0xFF},
                      AdapterCase{"ega:1,2,9", 0x1A00, 0xFFFF, 0x0102, 0xFF09, 7, 0xFF, 0xFF},
                      AdapterCase{"EGA:0,1F,a", 0x1A00, 0xFFFF, 0x001F, 0xFF0A, 3, 0xFF, 0xFF}),
    row_name);

TEST(AdapterNames, MalformedNamesAreRefused) {
  for (const char* name : {"", "vga ", "vgax", "ega", "combo:", "combo:123", "combo:g1", "combo:1,",
                           "ega:1,2", "ega:1,2,3,4", "ega:1,,3", "ega:100,0,9"}) {
    EXPECT_FALSE(pc::adapter_by_name(name)) << '"' << name << '"';
  }
}

TEST_F(Emulated, KeyWaitingIsNotTakenAndTypeAheadComesInOrder) {
  boot({{pc::KeyEvent::Kind::key, bios::Typed('a'), true},
        {pc::KeyEvent::Kind::key, bios::F(1), true},
        key(bios::Enter)});
  Regs r;
  r.ax = 0x0100;
  pc::int16(r);
  EXPECT_FALSE(r.zero);
  EXPECT_EQ(r.ax, bios::Typed('a'));
  r.ax = 0x0100;
  pc::int16(r);
  EXPECT_EQ(r.ax, bios::Typed('a')) << "AH=01h took the key";

  std::vector<uint16_t> got;
  for (int i = 0; i < 3; ++i) {
    r.ax = 0x0000;
    pc::int16(r);
    got.push_back(r.ax);
  }
  EXPECT_EQ(got, (std::vector<uint16_t>{bios::Typed('a'), bios::F(1), bios::Enter}));

  r.ax = 0x0123;
  pc::int16(r);
  EXPECT_TRUE(r.zero);
  EXPECT_EQ(r.ax, 0x0123);
  r.ax = 0x1000;
  EXPECT_THROW(pc::int16(r), pc::KeysExhausted);
}

TEST_F(Emulated, GreyKeysComeInTheFormOfTheFunctionAsked) {
  struct Case {
    uint16_t stored, ax;  // the word in the buffer, and AX to read it with
    uint16_t given;       // AX afterwards
  };
  // The enhanced keyboard's grey Up: E0h beside the scan code.
  constexpr uint16_t grey_up = bios::Word(bios::Up >> 8, 0xE0);
  const Case cases[] = {
      {grey_up, 0x0000, bios::Up},  // grey Up read by the older function: its 00h form
      {grey_up, 0x0100, bios::Up},  // ... and so looked at
      {grey_up, 0x1000, grey_up},   // the enhanced read gives it as stored
      {grey_up, 0x1100, grey_up},   // ... and so does the enhanced look
      {0x00E0, 0x0000, 0x00E0},     // character E0h typed on the keypad: no scan code, kept
      {bios::Typed('a'), 0x0000, bios::Typed('a')},  // an ordinary key is never changed
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored * 0x10000 + c.ax);
    boot();
    machine->push_key(c.stored);
    Regs r = regs(c.ax);
    pc::int16(r);
    EXPECT_EQ(r.ax, c.given);
  }
}

TEST_F(Emulated, ModeSetWithBitSevenKeepsVideoMemory) {
  struct Case {
    uint16_t ax;    // the mode set
    uint8_t al_0f;  // AL of AH=0Fh afterwards
    bool kept;      // the page's text still there
  } cases[] = {
      {0x0003, 0x03, false},  // an ordinary set clears the screen
      {0x0083, 0x83, true},   // bit 7 keeps memory and reads back with the mode
      {0x0087, 0x87, true},   // the same in the monochrome mode
      {0x0007, 0x07, false},  // and the bit does not stay from one set to the next
  };
  boot();  // one machine: each set follows the one before
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ax);
    machine->vram[0] = 'A';
    int10(c.ax);
    EXPECT_EQ(int10(0x0F00).al(), c.al_0f);
    EXPECT_EQ(machine->vram[0] == 'A', c.kept);
  }
}

TEST_F(Emulated, KeyBufferHoldsFifteen) {
  boot();
  for (int i = 0; i < 15; ++i)
    EXPECT_TRUE(machine->push_key(static_cast<uint16_t>(bios::Typed('a') + i)));
  EXPECT_FALSE(machine->push_key(bios::Typed('s')));
  EXPECT_EQ(machine->keys.size(), 15u);
}

TEST_F(Emulated, DosReadKeyGivesExtendedKeysInTwoCalls) {
  boot({key(bios::F(1)), key(bios::Typed('a'))});
  EXPECT_EQ(int21(0x0800).al(), 0);
  EXPECT_EQ(int21(0x0800).al(), bios::F(1) >> 8);  // then its scan code
  EXPECT_EQ(int21(0x0800).al(), 'a');
}

struct Time {
  int h, m, s, hs;
  bool operator==(const Time&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Time& t) {
  return os << t.h << ':' << t.m << ':' << t.s << '.' << t.hs;
}
Time dos_time() {
  Regs r = int21(0x2C00);
  return {r.ch(), r.cl(), r.dh(), r.dl()};
}

TEST_F(Emulated, ClockMovesAsItIsReadAndWithTime) {
  boot();
  EXPECT_EQ(dos_time(), (Time{9, 0, 0, 0}));
  for (int i = 0; i < 8; ++i) dos_time();
  EXPECT_EQ(dos_time(), (Time{9, 0, 0, 1})) << "ten readings take ten milliseconds";
  front->pass_time(3'723'000'000ull);  // 1 h 2 min 3 s
  EXPECT_EQ(dos_time(), (Time{10, 2, 3, 1}));
}

TEST_F(Emulated, SettingTheClockWrapsAtMidnightAndRefusesBadTimes) {
  boot();
  EXPECT_EQ(int21(0x2D00, 0, 0x173B, 0x3B00).al(), 0);  // 23:59:59.00
  EXPECT_EQ(dos_time(), (Time{23, 59, 59, 0}));
  front->pass_time(2'000'000);
  EXPECT_EQ(dos_time(), (Time{0, 0, 1, 0}));

  for (uint16_t cx : {0x1900, 0x173C}) {  // 25:00, 23:60
    EXPECT_EQ(int21(0x2D00, 0, cx, 0).al(), 0xFF);
  }
  EXPECT_EQ(int21(0x2D00, 0, 0, 0x0064).al(), 0xFF);  // 100 hundredths
  EXPECT_EQ(dos_time().h, 0) << "a refused time changed the clock";
}

TEST_F(Emulated, VersionMemoryDiskAndUnknownServices) {
  desc.dos_major = 3;
  desc.dos_minor = 30;
  desc.memory_kb = 512;
  desc.drives[0].free_bytes = 1'048'576;
  boot();
  EXPECT_EQ(int21(0x3000).ax, 0x1E03);
  Regs m;
  pc::int12(m);
  EXPECT_EQ(m.ax, 512);

  for (uint8_t dl : {0, 3}) {  // current drive, C:
    Regs d = int21(0x3600, 0, 0, dl);
    ASSERT_NE(d.ax, 0xFFFF);
    uint64_t cluster = uint64_t{d.ax} * d.cx;
    EXPECT_LE(uint64_t{d.bx} * cluster, 1'048'576u);
    EXPECT_GT(uint64_t{d.bx} * cluster + cluster, 1'048'576u);
  }
  for (uint8_t dl : {1, 4, 27, 255}) EXPECT_EQ(int21(0x3600, 0, 0, dl).ax, 0xFFFF);

  EXPECT_TRUE(int21(0x6C00).carry);
  try {
    int21(0x4C05);
    ADD_FAILURE() << "AH=4Ch returned";
  } catch (const pc::ProgramExit& e) {
    EXPECT_EQ(e.code, 5);
  }
}

TEST_F(Emulated, ErrorToneThroughTheTimerPorts) {
  boot();
  pc::outp(0x43, 0xB6);
  pc::outp(0x42, 2420 & 0xFF);
  pc::outp(0x42, 2420 >> 8);
  uint8_t kept = pc::inp(0x61);
  EXPECT_EQ(kept, 0);
  pc::outp(0x61, kept | 1);  // gate alone sounds nothing
  pc::outp(0x61, kept | 3);
  EXPECT_EQ(pc::inp(0x61), 3);
  for (int i = 0; i < 55; ++i) pc::delay_loop(pc::loops_per_10ms);
  pc::outp(0x61, kept);
  ASSERT_EQ(machine->tones.size(), 1u);
  EXPECT_EQ(machine->tones[0].hz, 493);
  EXPECT_EQ(machine->tones[0].ms, 550);

  // A divisor of 0 counts as 65536.
  pc::outp(0x43, 0xB6);
  pc::outp(0x42, 0);
  pc::outp(0x42, 0);
  pc::outp(0x61, 3);
  pc::outp(0x61, 0);
  ASSERT_EQ(machine->tones.size(), 2u);
  EXPECT_EQ(machine->tones[1].hz, 18);
  EXPECT_EQ(machine->tones[1].ms, 0);
}

TEST_F(Emulated, DelayLoopDoesNotOverflow) {
  boot();
  pc::delay_loop(0xFFFFFFFFu);
  EXPECT_EQ(now_us(), 15'333'692'591u);
}

TEST_F(Emulated, HeapKeepsItsBudget) {
  desc.heap_limit = 100;
  boot();
  void* a = pc::heap_alloc(60);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(pc::heap_alloc(41), nullptr);
  void* b = pc::heap_alloc(40);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(machine->heap_in_use, 100u);
  EXPECT_EQ(pc::heap_alloc(SIZE_MAX), nullptr);
  pc::heap_free(a);
  pc::heap_free(nullptr);
  EXPECT_EQ(machine->heap_in_use, 40u);
  void* c = pc::heap_alloc(60);
  EXPECT_NE(c, nullptr);
  pc::heap_free(b);
  pc::heap_free(c);
  EXPECT_EQ(machine->heap_in_use, 0u);
}

TEST(CodePage437, GlyphsAndTheirInverse) {
  struct {
    uint8_t c;
    const char* utf8;
  } glyphs[] = {{0x01, "☺"}, {0x0F, "☼"}, {0x1F, "▼"}, {'A', "A"},  {0x7F, "⌂"},
                {0x80, "Ç"}, {0xB3, "│"}, {0xC9, "╔"}, {0xDB, "█"}, {0xE1, "ß"},
                {0xE3, "π"}, {0xFB, "√"}, {0xFE, "■"}};
  for (const auto& g : glyphs) EXPECT_STREQ(pc::cp437_utf8(g.c), g.utf8) << int{g.c};
  for (int c = 1; c < 256; ++c) {
    EXPECT_EQ(pc::unicode_to_cp437(pc::cp437_to_unicode(static_cast<uint8_t>(c))), c) << c;
  }
  EXPECT_EQ(pc::unicode_to_cp437(U' '), 0x20);
  EXPECT_EQ(pc::unicode_to_cp437(U'\u4E00'), -1);
  EXPECT_EQ(pc::unicode_to_cp437(U'\u00E9'), 0x82);
}

}  // namespace
}  // namespace corvana::testing
