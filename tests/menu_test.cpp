// The menu store and the menu file loader as a program using them meets
// them: what the records hold after each call, the messages on the emulated
// screen (the "Could not ..." box, the "System Message" dialog), and the
// heap given back when the menus are released.
#include "menu/menu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "console/console.h"
#include "dialog/dialog.h"
#include "library_case.h"
#include "screen/screen_setup.h"
#include "screen/screen_state.h"

namespace corvana {
namespace {

using namespace std::string_literals;

constexpr uint8_t message_attr = 0x30;
constexpr int16_t box_row = 10, box_col = 10;

// The cells of a snapshot as code page 437 bytes.
std::string cells(const pc::Snapshot& s, int row, int col, int count) {
  std::string out;
  for (int c = col; c < col + count && c < 80; ++c)
    out += static_cast<char>(s.cells[static_cast<std::size_t>((row * 80 + c) * 2)]);
  return out;
}
uint8_t attr_in(const pc::Snapshot& s, int row, int col) {
  return s.cells[static_cast<std::size_t>((row * 80 + col) * 2 + 1)];
}

class Menus : public testing::LibraryCase {
 protected:
  void TearDown() override {
    // A message here would find no key: every test leaves its menus so
    // that releasing them is silent.
    release_all_menus();
    EXPECT_EQ(machine->heap_in_use, heap_at_start) << "every menu gave its heap back";
    LibraryCase::TearDown();
  }

  // A fresh machine and library whose messages are each looked at in a
  // snapshot and answered with Enter.
  void start(int messages = 0) {
    std::string keys;
    for (int i = 0; i < messages; ++i) keys += "<snap><Enter>";
    LibraryCase::start(keys, testing::paint_blank);
    heap_at_start = machine->heap_in_use;
  }

  // Snapshot i shows the store's message box with "Could not " and what.
  void expect_box(std::size_t i, const std::string& what) {
    ASSERT_LT(i, front->snapshots.size()) << "no message " << i << ": " << what;
    const pc::Snapshot& s = front->snapshots[i];
    const std::string text = "Could not " + what;
    const int right = box_col + static_cast<int>(text.size()) + 2;
    EXPECT_EQ(cells(s, box_row, box_col - 3, static_cast<int>(text.size()) + 6),
              "\xB3  " + text + "  \xB3");
    EXPECT_EQ(cells(s, box_row - 1, box_col - 3, 1), "\xDA");
    EXPECT_EQ(cells(s, box_row + 1, right, 1), "\xD9");
    EXPECT_EQ(attr_in(s, box_row, box_col), message_attr);
    EXPECT_EQ(attr_in(s, box_row + 1, right), message_attr);
  }

  // Snapshot i shows the loader's "System Message" dialog from row top with
  // these lines, the longest centred, each with a blank between it and the
  // frame on both sides, and the button below them.
  void expect_dialog(std::size_t i, const std::vector<std::string>& lines, int top = 10) {
    ASSERT_LT(i, front->snapshots.size()) << "no dialog " << i << ": " << lines.at(0);
    const pc::Snapshot& s = front->snapshots[i];
    const std::string title = " System Message ";
    EXPECT_EQ(cells(s, top, 40 - static_cast<int>(title.size()) / 2, 16), title);
    std::size_t longest = 0;
    for (const std::string& line : lines) longest = std::max(longest, line.size());
    const int col = static_cast<int>((80.5 - static_cast<double>(longest)) / 2.0);
    const int width = static_cast<int>(longest);
    for (std::size_t k = 0; k < lines.size(); ++k) {
      const int row = top + 2 + static_cast<int>(k);
      const std::string padded = lines[k] + std::string(longest - lines[k].size(), ' ');
      EXPECT_EQ(cells(s, row, col - 2, width + 4), "\xB3 " + padded + " \xB3") << row;
      EXPECT_EQ(attr_in(s, row, col), message_attr);
    }
    const int button_row = top + 2 + static_cast<int>(lines.size()) + 2;
    EXPECT_NE(cells(s, button_row, 0, 80).find("\xB3  Okay  \xB3"), std::string::npos);
  }

  // A file on drive C with these bytes: its DOS name.
  std::string put_file(const std::string& bytes, const char* name = "menu.mnu") {
    std::ofstream(drive_c.path() / name, std::ios::binary) << bytes;
    std::string dos = std::string("C:\\") + name;
    for (char& c : dos) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return dos;
  }

  std::size_t messages_shown() const { return front->snapshots.size(); }

  std::size_t heap_at_start = 0;
};

// A menu of three items as the file examples show it.
const std::string three_items =
    "Accounts\n"
    "3 3 12\n"
    "5 20 100\n"
    "70 07 0F\n"
    "Open ledger\n"
    "Close ledger\n"
    " Print \n"
    "1 1 0\n";

// --- The store --------------------------------------------------------------

TEST_F(Menus, NewMenusTakeTheLowestFreeSlotUpToFifty) {
  start(1);
  for (int16_t n = 1; n <= menu_slots; ++n) ASSERT_EQ(new_menu(), n);
  EXPECT_EQ(new_menu(), 0);
  expect_box(0, "Fit this menu");
  EXPECT_EQ(release_menu(7), 1);
  EXPECT_EQ(get_menu(7), nullptr);
  EXPECT_EQ(new_menu(), 7);

  const menu_record* m = get_menu(7);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->number, 7);
  EXPECT_EQ(m->width, 2);
  EXPECT_EQ(m->numitems, 0);
  for (const char* s : m->strings) EXPECT_EQ(s, menu_empty_text);
  for (int16_t flag : m->avail) EXPECT_EQ(flag, 0);
}

TEST_F(Menus, ClearMenusEmptiesEverySlotAndTheNextMenuIsOne) {
  start();
  for (int i = 0; i < 3; ++i) new_menu();
  release_all_menus();
  new_menu();
  menu_record* forgotten = get_menu(1);
  EXPECT_EQ(clear_menus(), 1);
  for (int16_t n = 1; n <= menu_slots; ++n) EXPECT_EQ(get_menu(n), nullptr);
  EXPECT_EQ(new_menu(), 1);
  // The old record was forgotten, not freed.
  free_block(forgotten, sizeof *forgotten);
}

TEST_F(Menus, AMissingMenuIsToldAndGivesTheFailureValue) {
  struct Case {
    const char* call;
    std::function<intptr_t()> run;
    intptr_t failure;
  };
  const uint8_t attrs[3] = {1, 2, 3};
  const Case cases[] = {
      // Each guards one operation that would act on an empty slot.
      {"release_menu(3)", [] { return release_menu(3); }, 0},
      {"add_menu_string", [] { return add_menu_string(3, 1, "x"); }, 0},
      {"replace_menu_string", [] { return replace_menu_string(3, 1, "x"); }, 0},
      {"delete_menu_string", [] { return delete_menu_string(3, 1); }, 0},
      {"set_menu_title", [] { return set_menu_title(3, "x"); }, 0},
      {"set_menu_avail", [] { return set_menu_avail(3, 1, 1); }, 0},
      {"get_menu_avail", [] { return get_menu_avail(3, 1); }, 0},
      {"set_menu_numitems", [] { return set_menu_numitems(3, 1); }, 0},
      {"get_menu_numitems", [] { return get_menu_numitems(3); }, -1},
      {"set_menu_dispnum", [] { return set_menu_dispnum(3, 1); }, 0},
      {"get_menu_dispnum", [] { return get_menu_dispnum(3); }, -1},
      {"set_menu_width", [] { return set_menu_width(3, 1); }, 0},
      {"get_menu_width", [] { return get_menu_width(3); }, -1},
      {"set_menu_row", [] { return set_menu_row(3, 1); }, -1},
      {"set_menu_col", [] { return set_menu_col(3, 1); }, -1},
      {"set_menu_attributes", [&] { return set_menu_attributes(3, attrs); }, 0},
      {"set_menu_base_help", [] { return set_menu_base_help(3, 1); }, 0},
      {"add_menu_separator", [] { return add_menu_separator(3, 1); }, 0},
      // Numbers past the table's ends name no menu either.
      {"get_menu_width(51)", [] { return get_menu_width(51); }, -1},
      {"get_menu_width(-1)", [] { return get_menu_width(-1); }, -1},
      {"set_menu_title(0)", [] { return set_menu_title(0, "x"); }, 0},
      {"release_menu(-5)", [] { return release_menu(-5); }, 0},
  };
  start(static_cast<int>(std::size(cases)) + 1);
  new_menu();  // menu 1 exists; menu 3 does not
  std::size_t shown = 0;
  for (const Case& c : cases) {
    EXPECT_EQ(c.run(), c.failure) << c.call;
    EXPECT_EQ(messages_shown(), shown + 1) << c.call;
    expect_box(shown, "reference a menu");
    shown = messages_shown();
  }
  // The text getter tells, then gives the shared empty text.
  EXPECT_EQ(get_menu_string(3, 1), menu_empty_text);
  expect_box(shown, "reference a menu");
  EXPECT_EQ(get_menu(3), nullptr);
  EXPECT_EQ(get_menu(0), nullptr);
  EXPECT_EQ(get_menu(-200), nullptr);
}

TEST_F(Menus, SilentCasesShowNothing) {
  // No key is scripted: any message would end the test.
  start();
  EXPECT_EQ(release_menu(0), 0);
  EXPECT_EQ(release_all_menus(), 1);
  const int16_t n = new_menu();
  set_menu_width(n, -1);
  EXPECT_EQ(add_menu_separator(n, 4), 0);
  EXPECT_EQ(get_menu(n)->strings[4], menu_empty_text);
  EXPECT_EQ(get_menu_avail(n, 4), 0);
  // An item number outside 1..30 in a getter or a flag setter is refused.
  EXPECT_EQ(get_menu_string(n, 31), menu_empty_text);
  EXPECT_EQ(get_menu_string(n, -1), menu_empty_text);
  EXPECT_EQ(set_menu_avail(n, 0, 1), 0);
  EXPECT_EQ(get_menu_avail(n, 31), 0);
  EXPECT_EQ(messages_shown(), 0u);
}

TEST_F(Menus, ItemNumbersOutsideTheItemsAreRefusedWithAMessage) {
  start(4);
  const int16_t n = new_menu();
  EXPECT_EQ(add_menu_string(n, 31, "x"), 0);
  expect_box(0, "add string");
  EXPECT_EQ(replace_menu_string(n, 0, "x"), 0);
  expect_box(1, "add string");
  EXPECT_EQ(delete_menu_string(n, -1), 0);
  expect_box(2, "delete string");
  EXPECT_EQ(add_menu_string(n, -32768, "x"), 0);
  expect_box(3, "add string");
  EXPECT_EQ(get_menu(n)->numitems, 0);
  EXPECT_EQ(get_menu(n)->width, 2);
}

TEST_F(Menus, StringsCountWidenAndRelease) {
  start();
  const int16_t n = new_menu();
  EXPECT_EQ(add_menu_string(n, 1, "Ledger"), 1);
  EXPECT_STREQ(get_menu_string(n, 1), "Ledger");
  EXPECT_EQ(get_menu_width(n), 6);
  EXPECT_EQ(get_menu_numitems(n), 1);
  EXPECT_EQ(get_menu_avail(n, 1), 1);
  EXPECT_EQ(set_menu_title(n, "0123456789"), 1);
  EXPECT_EQ(get_menu_width(n), 9) << "the title counts one character less";
  EXPECT_STREQ(get_menu_string(n, 0), "0123456789");

  // A replacement keeps the count; a text given from its own slot survives.
  EXPECT_EQ(replace_menu_string(n, 1, get_menu_string(n, 1)), 1);
  EXPECT_STREQ(get_menu_string(n, 1), "Ledger");
  EXPECT_EQ(replace_menu_string(n, 1, "A rather long ledger"), 1);
  EXPECT_EQ(get_menu_numitems(n), 1);
  EXPECT_EQ(get_menu_width(n), 20);
  EXPECT_EQ(set_menu_title(n, get_menu_string(n, 0)), 1);
  EXPECT_STREQ(get_menu_string(n, 0), "0123456789");

  // A second add on the same item counts again, an empty text too.
  EXPECT_EQ(add_menu_string(n, 1, ""), 1);
  EXPECT_EQ(get_menu_numitems(n), 2);
  EXPECT_STREQ(get_menu_string(n, 1), "");

  EXPECT_EQ(delete_menu_string(n, 1), 1);
  EXPECT_EQ(get_menu(n)->strings[1], menu_empty_text);
  EXPECT_EQ(get_menu_avail(n, 1), 0);
  EXPECT_EQ(get_menu_numitems(n), 1);
  EXPECT_EQ(delete_menu_string(n, 1), 1);
  EXPECT_EQ(delete_menu_string(n, 1), 1);
  EXPECT_EQ(get_menu_numitems(n), 0) << "the count stops at 0";

  // Widths compare as unsigned: -1 is wider than any text.
  set_menu_width(n, -1);
  add_menu_string(n, 2, "Wide");
  set_menu_title(n, "Wider title");
  EXPECT_EQ(get_menu_width(n), -1);

  // A null text is taken as an empty one.
  EXPECT_EQ(add_menu_string(n, 3, nullptr), 1);
  EXPECT_STREQ(get_menu_string(n, 3), "");
  EXPECT_EQ(set_menu_title(n, nullptr), 1);
  EXPECT_STREQ(get_menu_string(n, 0), "");
  EXPECT_EQ(messages_shown(), 0u);
}

TEST_F(Menus, NumbersAndPlaces) {
  start();
  const int16_t n = new_menu();
  EXPECT_EQ(set_menu_row(n, 12), 0);
  EXPECT_EQ(set_menu_row(n, 25), 12);
  EXPECT_EQ(get_menu(n)->row, 0);
  set_menu_row(n, 24);
  EXPECT_EQ(set_menu_row(n, -1), 24);
  EXPECT_EQ(get_menu(n)->row, 0);
  EXPECT_EQ(set_menu_col(n, 79), 0);
  EXPECT_EQ(set_menu_col(n, 80), 79);
  EXPECT_EQ(get_menu(n)->col, 0);

  EXPECT_EQ(set_menu_numitems(n, 4), 1);
  EXPECT_EQ(get_menu_numitems(n), 4);
  EXPECT_EQ(set_menu_dispnum(n, -7), 1);
  EXPECT_EQ(get_menu_dispnum(n), -7);
  EXPECT_EQ(set_menu_base_help(n, 300), 1);
  EXPECT_EQ(get_menu(n)->base_help, 300);
  EXPECT_EQ(set_menu_avail(n, 30, 9), 1);
  EXPECT_EQ(get_menu_avail(n, 30), 9);
  const uint8_t attrs[3] = {0x1F, 0x70, 0x0F};
  EXPECT_EQ(set_menu_attributes(n, attrs), 1);
  EXPECT_EQ(std::memcmp(get_menu(n)->attributes, attrs, 3), 0);
  EXPECT_EQ(set_menu_attributes(n, nullptr), 0);
}

TEST_F(Menus, SeparatorsAreLinesOfTheWidthAtMost59AndNotAvailable) {
  struct Case {
    int16_t width;
    std::size_t length;
  };
  const Case cases[] = {
      {70, 59},  // cut at 59
      {59, 59},  // exactly the most
      {12, 12},  // the menu's width
      {0, 0},    // no width: an empty text
      {-5, 0},   // a negative width: an empty text, not a huge one
  };
  start();
  for (const Case& c : cases) {
    const int16_t n = new_menu();
    add_menu_string(n, 2, "x");
    set_menu_width(n, c.width);
    EXPECT_EQ(add_menu_separator(n, 2), 1);
    EXPECT_EQ(std::string(get_menu_string(n, 2)), std::string(c.length, '\xC4')) << c.width;
    EXPECT_EQ(get_menu_avail(n, 2), 0) << c.width;
    EXPECT_EQ(get_menu_numitems(n), 1) << "a separator replaces";
    release_menu(n);
  }
}

TEST_F(Menus, AShortHeapIsToldAndLeavesTheSlotWithoutText) {
  desc.heap_limit = save_buffer_bytes + sizeof(menu_record) + 8;
  start(3);
  const int16_t n = new_menu();
  ASSERT_EQ(n, 1);
  EXPECT_EQ(add_menu_string(n, 1, "short"), 1);
  EXPECT_EQ(add_menu_string(n, 2, "a text too long for what is left"), 0);
  expect_box(0, "get memory for menus");
  EXPECT_EQ(get_menu(n)->strings[2], nullptr);
  EXPECT_STREQ(get_menu_string(n, 2), "") << "a slot without text reads as empty";
  EXPECT_EQ(get_menu_numitems(n), 1);
  EXPECT_EQ(get_menu_avail(n, 2), 0);

  // The replacement lost the old text before its copy failed.
  EXPECT_EQ(replace_menu_string(n, 1, "a text too long for what is left"), 0);
  expect_box(1, "get memory for menus");
  EXPECT_EQ(get_menu(n)->strings[1], nullptr);

  EXPECT_EQ(new_menu(), 0);
  expect_box(2, "get memory for menus");
  EXPECT_EQ(get_menu(2), nullptr);
}

TEST_F(Menus, TheMessageBoxGivesBackWhatItCovered) {
  start(1);
  for (int16_t r = 0; r < 25; ++r) vid_write_run(r, 0, 80, static_cast<uint8_t>('a' + r), 0x17);
  const pc::Snapshot before = pc::take_snapshot(*machine);
  EXPECT_EQ(menu_error(4), 1);
  expect_box(0, "release a menu");
  EXPECT_EQ(pc::take_snapshot(*machine).cells, before.cells);
}

TEST_F(Menus, EveryCodeHasItsText) {
  const char* const texts[] = {
      "complete a menu operation",  // 0: a code the store never passes
      "release null string",
      "get memory for menus",
      "release a string",
      "release a menu",
      "Fit this menu",
      "add string",
      "delete string",
      "reference a menu",
      "load menu from file",
      "complete a menu operation",  // 10: past the table, never read beyond it
  };
  start(static_cast<int>(std::size(texts)));
  for (int16_t code = 0; code < static_cast<int16_t>(std::size(texts)); ++code) {
    menu_error(code);
    expect_box(static_cast<std::size_t>(code), texts[code]);
  }
}

// --- The loader -------------------------------------------------------------

TEST_F(Menus, AWholeFileFillsTheMenu) {
  start();
  const int16_t n = load_menu(put_file(three_items).c_str());
  ASSERT_EQ(n, 1);
  const menu_record* m = get_menu(n);
  EXPECT_EQ(m->number, 1);
  EXPECT_STREQ(m->strings[0], "Accounts");
  EXPECT_STREQ(m->strings[1], "Open ledger");
  EXPECT_STREQ(m->strings[2], "Close ledger");
  EXPECT_STREQ(m->strings[3], " Print ") << "blanks are kept";
  EXPECT_EQ(m->strings[4], menu_empty_text);
  EXPECT_EQ(m->numitems, 3);
  EXPECT_EQ(m->dispnum, 3);
  EXPECT_EQ(m->width, 12);
  EXPECT_EQ(m->row, 5);
  EXPECT_EQ(m->col, 20);
  EXPECT_EQ(m->base_help, 100);
  EXPECT_EQ(m->attributes[0], 0x70);
  EXPECT_EQ(m->attributes[1], 0x07);
  EXPECT_EQ(m->attributes[2], 0x0F);
  EXPECT_EQ(m->avail[0], 1);
  EXPECT_EQ(m->avail[1], 1);
  EXPECT_EQ(m->avail[2], 0);
  EXPECT_EQ(messages_shown(), 0u);
}

TEST_F(Menus, AFileOfGigabytesCostsWhatASmallOneDoes) {
  // The menu, then four gigabytes the host keeps sparse: the loader reads
  // what its format can use and no further.
  start();
  const std::string name = put_file(three_items);
  std::filesystem::resize_file(drive_c.path() / "menu.mnu", uintmax_t{4} << 30);
  rusage before{}, after{};
  getrusage(RUSAGE_SELF, &before);
  const int16_t n = load_menu(name.c_str());
  getrusage(RUSAGE_SELF, &after);
  ASSERT_EQ(n, 1);
  EXPECT_STREQ(get_menu(n)->strings[3], " Print ");
  EXPECT_EQ(messages_shown(), 0u);
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 32 * 1024) << "kilobytes more at the peak";
  EXPECT_LT(testing::processor_seconds(after) - testing::processor_seconds(before), 0.5);
}

TEST_F(Menus, FilesReadAsTheirLinesSay) {
  struct Case {
    const char* fault;
    std::string file;
    std::function<void(const menu_record&)> check;
  };
  const Case cases[] = {
      {"DOS line ends count as one", "Title\r\n1 1 5\r\n0 0 0\r\n1F 70 0F\r\nItem\r\n1\r\n",
       [](const menu_record& m) {
         EXPECT_STREQ(m.strings[0], "Title");
         EXPECT_STREQ(m.strings[1], "Item");
       }},
      {"a title of a line end alone is an empty title", "\n0 0 0\n0 0 0\n0 0 0\n",
       [](const menu_record& m) { EXPECT_STREQ(m.strings[0], ""); }},
      {"an item of a line end alone is an empty item", "T\n1 1 1\n0 0 0\n0 0 0\n\n1\n",
       [](const menu_record& m) {
         EXPECT_STREQ(m.strings[1], "");
         EXPECT_EQ(m.avail[0], 1);
       }},
      {"rows and columns are stored without limits", "T\n0 0 0\n30 90 -4\n0 0 0\n",
       [](const menu_record& m) {
         EXPECT_EQ(m.row, 30);
         EXPECT_EQ(m.col, 90);
         EXPECT_EQ(m.base_help, -4);
       }},
      {"hex attributes in either case; only the low byte",
       "T\n0 0 0\n0 0 0\n1f 0x70 1A0F trailing words\n",
       [](const menu_record& m) {
         EXPECT_EQ(m.attributes[0], 0x1F);
         EXPECT_EQ(m.attributes[1], 0x70);
         EXPECT_EQ(m.attributes[2], 0x0F);
       }},
      {"numbers may be spread over lines and any white space",
       "T\n2\n\t7   9\n1\n2 3 7 7 7\nA\nB\n0 1\n",
       [](const menu_record& m) {
         EXPECT_EQ(m.numitems, 2);
         EXPECT_EQ(m.dispnum, 7);
         EXPECT_EQ(m.width, 9);
         EXPECT_EQ(m.base_help, 3);
         EXPECT_STREQ(m.strings[1], "A");
         EXPECT_EQ(m.avail[1], 1);
       }},
      {"numbers wrap at 16 bits as the system's integers do",
       "T\n65539 70000 -65535\n0 0 0\n10FF 0 0\nA\nB\nC\n1 1 1\n",
       [](const menu_record& m) {
         EXPECT_EQ(m.numitems, 3);
         EXPECT_EQ(m.dispnum, 4464);
         EXPECT_EQ(m.width, 1);
         EXPECT_EQ(m.attributes[0], 0xFF);
       }},
      {"a line over 80 characters is cut; the rest is the next line",
       "T\n1 0 0\n0 0 0\n0 0 0\n" + std::string(85, 'x') + "\n",
       [](const menu_record& m) {
         EXPECT_EQ(std::string(m.strings[1]), std::string(79, 'x'));
         EXPECT_EQ(m.avail[0], 0) << "the rest, xxxxx, is the avail line";
       }},
      {"a title over 80 characters keeps 79; the rest is read for numbers",
       std::string(80, 't') + "3 1 2\n0 0 0\n0 0 0\nA\nB\nC\n1\n",
       [](const menu_record& m) {
         EXPECT_EQ(std::string(m.strings[0]), std::string(79, 't'));
         EXPECT_EQ(m.numitems, 3);
       }},
      {"the rest of the attribute line is dropped", "T\n1 0 0\n0 0 0\n0 0 0 Not an item\nItem\n1\n",
       [](const menu_record& m) { EXPECT_STREQ(m.strings[1], "Item"); }},
      {"a NUL inside a line ends its text", "T\n1 0 0\n0 0 0\n0 0 0\nab\0cd\n1\n"s,
       [](const menu_record& m) { EXPECT_STREQ(m.strings[1], "a"); }},
      {"nothing after the last avail line is read",
       "T\n1 0 0\n0 0 0\n0 0 0\nA\n1\n\x01\x02 binary \xFF\n",
       [](const menu_record& m) { EXPECT_EQ(m.avail[0], 1); }},
  };
  start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    const int16_t n = load_menu(put_file(c.file).c_str());
    ASSERT_EQ(n, 1);
    c.check(*get_menu(n));
    release_all_menus();
  }
  EXPECT_EQ(messages_shown(), 0u);
}

TEST_F(Menus, AvailFlagsTenToALine) {
  struct Case {
    int16_t items;
    std::string lines;
    std::vector<int16_t> flags;
  };
  const std::string thirty_lines =
      "1 1 1 1 1 1 1 1 1 1\n2 2 2 2 2 2 2 2 2 2\n3 3 3 3 3 3 3 3 3 9\n";
  const std::vector<int16_t> thirty_flags = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2,
                                             2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3, 3, 9};
  const Case cases[] = {
      // Ten items need one line.
      {10, "1 0 1 0 1 0 1 0 1 1\n", {1, 0, 1, 0, 1, 0, 1, 0, 1, 1}},
      // Eleven need two, the second with one number.
      {11, "0 0 0 0 0 0 0 0 0 0\n1\n", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
      // One number stands for every item left.
      {4, "1\n", {1, 1, 1, 1}},
      // The last number repeats for the rest.
      {5, "0 2\n", {0, 2, 2, 2, 2}},
      // Numbers past the tenth are ignored.
      {10, "1 0 1 0 1 0 1 0 1 0 1 0\n", {1, 0, 1, 0, 1, 0, 1, 0, 1, 0}},
      // A place without a number gives 0.
      {3, "x 7 -3\n", {0, 7, -3}},
      // A second blank starts the next place at a blank.
      {3, "4  5\n", {4, 5, 5}},
      // The thirtieth item reads its own line.
      {30, thirty_lines, thirty_flags},
  };
  start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    std::string file = "T\n" + std::to_string(c.items) + " 0 0\n0 0 0\n0 0 0\n";
    for (int i = 1; i <= c.items; ++i) file += "Item " + std::to_string(i) + "\n";
    const int16_t n = load_menu(put_file(file + c.lines).c_str());
    ASSERT_EQ(n, 1);
    const menu_record& m = *get_menu(n);
    for (int i = 0; i < menu_items; ++i) {
      EXPECT_EQ(m.avail[i], i < c.items ? c.flags[static_cast<std::size_t>(i)] : 0) << i;
    }
    EXPECT_STREQ(m.strings[c.items], ("Item " + std::to_string(c.items)).c_str());
    release_all_menus();
  }
}

TEST_F(Menus, AMalformedFileIsToldInTheSystemMessageThenTheLoadFails) {
  struct Case {
    const char* message;  // before " in C:\MENU.MNU"
    std::string file;
    std::vector<std::string> items;  // the item texts stored before the failure
  };
  const Case cases[] = {
      // An empty file leaves the title and lacks the numbers.
      {"Missing numitems, dispnum, width", "", {}},
      {"No title entered", "\0Title\n1 0 0\n"s, {}},
      {"Missing numitems, dispnum, width", "T\n1 2\n", {}},
      {"Missing numitems, dispnum, width", "T\n1 two 3\n", {}},
      // A count the record has no room for is refused as such, not told as missing.
      {"Item count 31 out of range 0 to 30", "T\n31 0 0\n0 0 0\n0 0 0\n", {}},
      // Below the range too, the count shown with its sign.
      {"Item count -1 out of range 0 to 30", "T\n-1 0 0\n0 0 0\n0 0 0\n", {}},
      {"Missing row col or base help", "T\n1 0 0\n5 -\n", {}},
      {"Missing one of the attributes (hex)", "T\n1 0 0\n5 5 5\n1F 70 zz\n", {}},
      {"Missing one of the attributes (hex)", "T\n1 0 0\n5 5 5\n1F", {}},
      {"Empty string", "T\n3 0 0\n0 0 0\n0 0 0\nOne\nTwo\n", {"One", "Two"}},
      {"Empty string", "T\n3 0 0\n0 0 0\n0 0 0", {}},
      // Ctrl-Z ends a text file: the items behind it are not there.
      {"Empty string", "T\n1 0 0\n0 0 0\n0 0 0\x1A\nItem\n1\n", {}},
      {"String length of 0", "T\n3 0 0\n0 0 0\n0 0 0\nOne\n\0Two\n"s, {"One"}},
      {"Not enough avail flags for load",
       "T\n11 0 0\n0 0 0\n0 0 0\n1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n1 1 1 1 1 1 1 1 1 1\n",
       {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11"}},
      // The last line without a line end loses its last character all the same.
      {"Not enough avail flags for load", "T\n1 0 0\n0 0 0\n0 0 0\nItems", {"Item"}},
  };
  start(2 * static_cast<int>(std::size(cases)));
  std::size_t shown = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(load_menu(put_file(c.file).c_str()), 0);
    ASSERT_EQ(messages_shown(), shown + 2);
    expect_dialog(shown, {c.message + " in C:\\MENU.MNU"s});
    expect_box(shown + 1, "load menu from file");
    shown += 2;

    // The menu stays in its slot as far as it was read.
    const menu_record* m = get_menu(1);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->number, 1);
    for (std::size_t k = 1; k <= menu_items; ++k) {
      if (k <= c.items.size()) {
        EXPECT_EQ(m->strings[k], c.items[k - 1]) << k;
      } else {
        EXPECT_EQ(m->strings[k], menu_empty_text) << k;
      }
    }
    if (c.items.size() == 11) {
      EXPECT_EQ(m->avail[9], 1) << "flags read so far stay";
    }
    release_all_menus();
  }
}

TEST_F(Menus, AFileThatDoesNotOpenIsToldTwiceWithoutADialog) {
  start(2);
  EXPECT_EQ(load_menu("C:\\NOWHERE.MNU"), 0);
  expect_box(0, "load menu from file");
  expect_box(1, "load menu from file");
  EXPECT_EQ(messages_shown(), 2u);
  ASSERT_NE(get_menu(1), nullptr) << "the new menu stays";
  EXPECT_EQ(get_menu(1)->strings[0], menu_empty_text);
}

TEST_F(Menus, AMessageLongerThanADialogLineGoesOnOverLinesBrokenAtBlanksOrBackslashes) {
  const std::string bad_attributes = "T\n1 0 0\n0 0 0\n1F 70\n";
  const std::string no_items = "T\n1 0 0\n0 0 0\n0 0 0\n";
  const std::string d59(59, 'D');
  struct Case {
    std::string folder, file;  // where the file lies on drive C
    std::string bytes;
    std::string name;  // as the caller names it
    std::vector<std::string> lines;
    int top = 10;
  };
  const Case cases[] = {
      // The reason and the name lost when the text is cut at one line.
      {"CORVANA/MENUS",
       "MAIN.MNU",
       bad_attributes,
       "C:\\CORVANA\\MENUS\\MAIN.MNU",
       {"Missing one of the attributes (hex) in", "C:\\CORVANA\\MENUS\\MAIN.MNU"}},
      // A path longer than a line cut inside a name instead of after a backslash.
      {"ACCOUNTS/LEDGERS/QUARTERS/SUMMARY/MONTHLY/MENUFILE",
       "MAIN.MNU",
       no_items,
       "C:\\ACCOUNTS\\LEDGERS\\QUARTERS\\SUMMARY\\MONTHLY\\MENUFILE\\MAIN.MNU",
       {"Empty string in", "C:\\ACCOUNTS\\LEDGERS\\QUARTERS\\SUMMARY\\MONTHLY\\MENUFILE\\",
        "MAIN.MNU"}},
      // A name longer than a line (DOS keeps eight characters of it) refused
      // as too wide, or read past its line, instead of cut at the line's end.
      {"",
       "DDDDDDDD.MNU",
       no_items,
       "C:\\" + std::string(56, 'D') + ".MNU",
       {"Empty string in", "C:\\", std::string(56, 'D') + ".MN", "U"}},
      // A message too long for the rows below row 10 running off the screen.
      {"",
       "DDDDDDDD.MNU",
       no_items,
       "C:\\" + std::string(460, 'D') + ".MNU",
       {"Empty string in", "C:\\", d59, d59, d59, d59, d59, d59, d59,
        std::string(47, 'D') + ".MNU"},
       8},
  };
  start(2 * static_cast<int>(std::size(cases)));
  std::size_t shown = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path folder = drive_c.path() / c.folder;
    std::filesystem::create_directories(folder);
    std::ofstream(folder / c.file, std::ios::binary) << c.bytes;
    EXPECT_EQ(load_menu(c.name.c_str()), 0);
    ASSERT_EQ(messages_shown(), shown + 2) << "the dialog waited for its key";
    expect_dialog(shown, c.lines, c.top);
    expect_box(shown + 1, "load menu from file");
    shown += 2;
    release_all_menus();
  }
}

TEST_F(Menus, TheShippedFilesLoadOrAreRefusedAsTheTourSays) {
  struct Case {
    const char* file;
    const char* message;  // null: a whole load
  };
  const Case cases[] = {
      // The sample menu, with DOS line ends and words after its attributes.
      {"accounts.mnu", nullptr},
      // Each refused sample keeps failing the way the tour explains it.
      {"nonumber.mnu", "Missing numitems, dispnum, width in C:\\NONUMBER.MNU"},
      {"badattr.mnu", "Missing one of the attributes (hex) in C:\\BADATTR.MNU"},
      {"shortitm.mnu", "Empty string in C:\\SHORTITM.MNU"},
      {"fewflags.mnu", "Not enough avail flags for load in C:\\FEWFLAGS.MNU"},
  };
  start(2 * (static_cast<int>(std::size(cases)) - 1));
  std::size_t shown = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::filesystem::copy_file(std::filesystem::path(CORVANA_MENUS) / c.file,
                               drive_c.path() / c.file);
    std::string name = c.file;
    for (char& ch : name) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    const int16_t n = load_menu(("C:\\" + name).c_str());
    if (!c.message) {
      ASSERT_EQ(n, 1);
      const menu_record& m = *get_menu(n);
      EXPECT_STREQ(m.strings[0], " Accounts ");
      EXPECT_STREQ(m.strings[8], " Leave Corvana");
      EXPECT_EQ(m.numitems, 8);
      EXPECT_EQ(m.width, 26);
      const int16_t flags[8] = {1, 1, 1, 1, 1, 0, 0, 1};
      for (int i = 0; i < 8; ++i) EXPECT_EQ(m.avail[i], flags[i]) << i;
      EXPECT_EQ(m.attributes[2], 0x17);
    } else {
      EXPECT_EQ(n, 0);
      expect_dialog(shown, {c.message});
      expect_box(shown + 1, "load menu from file");
      shown += 2;
    }
    release_all_menus();
  }
  EXPECT_EQ(messages_shown(), shown);
}

TEST_F(Menus, ReleasingEveryMenuGivesBackAllItsHeap) {
  // Menus made by calls, loaded whole, and left half-read by a failed load.
  start(2);
  const int16_t made = new_menu();
  set_menu_title(made, "");
  add_menu_string(made, 1, "");
  add_menu_string(made, 1, "twice in one slot");
  add_menu_separator(made, 2);
  load_menu(put_file(three_items).c_str());
  load_menu(put_file("Half\n2 0 0\n0 0 0\n0 0 0\nOne\n", "half.mnu").c_str());
  ASSERT_NE(get_menu(3), nullptr);
  EXPECT_GT(machine->heap_in_use, heap_at_start);
  // A record's own number, changed by whoever holds the record, does not
  // keep it from being released.
  get_menu(2)->number = 0;
  EXPECT_EQ(release_all_menus(), 1);
  for (int16_t n = 1; n <= menu_slots; ++n) EXPECT_EQ(get_menu(n), nullptr);
  EXPECT_EQ(machine->heap_in_use, heap_at_start);
}

}  // namespace
}  // namespace corvana
