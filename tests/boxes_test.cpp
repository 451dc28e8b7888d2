// The boxes on the emulated screen, driven by key scripts: which key ends a
// box with which answer, what the list and text views show as they move,
// the marks, the scroll bar and the highlight, and the screen and cursor
// given back when a box closes.
#include "boxes/boxes.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "case_names.h"
#include "console/console.h"
#include "library_case.h"
#include "pc/headless_front_end.h"
#include "window/window.h"

namespace corvana::testing {
namespace {

std::string text_at(const pc::Snapshot& s, int r, int c, int len) {
  std::string t;
  for (int i = 0; i < len; ++i)
    t += static_cast<char>(s.cells[static_cast<std::size_t>((r * 80 + c + i) * 2)]);
  return t;
}
uint8_t attr_at(const pc::Snapshot& s, int r, int c) {
  return s.cells[static_cast<std::size_t>((r * 80 + c) * 2 + 1)];
}
// The row with the text, or -1.
int row_with(const pc::Snapshot& s, const std::string& text) {
  for (int r = 0; r < 25; ++r)
    if (text_at(s, r, 0, 80).find(text) != std::string::npos) return r;
  return -1;
}
int col_of(const pc::Snapshot& s, int r, const std::string& text) {
  const auto at = text_at(s, r, 0, 80).find(text);
  return at == std::string::npos ? -1 : static_cast<int>(at);
}

constexpr uint8_t grey_box = 0x70, blue_backdrop = 0x17, red_highlight = 0x47;

class Boxes : public LibraryCase {
 protected:
  // The library started with the keys, the backdrop drawn, the cursor at a
  // place of the caller's.
  void begin(const std::string& keys) {
    start(keys);
    draw_backdrop(options);
    vid_set_cursor(3, 7);
    cursor_underline();
  }
  // The screen as the box waited for the key after <snap>.
  const pc::Snapshot& seen(std::size_t i = 0) const { return front->snapshots.at(i); }

  box_options options;
};

// --- Message and yes/no boxes ---------------------------------------------------

struct AnswerRow {
  const char* name;
  bool yesno;
  std::function<void(box_options&)> set;
  const char* keys;
  int16_t answer;
};

class TextAnswers : public Boxes, public ::testing::WithParamInterface<AnswerRow> {};

TEST_P(TextAnswers, TheKeysEndTheBoxWithTheirAnswer) {
  const AnswerRow& row = GetParam();
  if (row.set) row.set(options);
  begin(row.keys);
  const box_result r = row.yesno ? yesno_box(options, "Go on?", 0, 0)
                                 : msg_box(options, "Line one\\nLine two", 10, 40);
  EXPECT_EQ(r.answer, row.answer);
}

const AnswerRow answer_rows[] = {
    {"EnterOnOkIsOk", false, nullptr, "<enter>", answer_ok},
    {"SpaceOnOkIsOk", false, nullptr, " ", answer_ok},
    {"EscIsEsc", false, nullptr, "<esc>", answer_esc},
    {"OkLetterChoosesOk", false, nullptr, "o", answer_ok},
    {"KeysNotTheBoxsAreIgnored", false, nullptr, "x<down>q<enter>", answer_ok},
    {"YesIsFirst", true, nullptr, "<enter>", answer_ok},
    {"TabMovesToNo", true, nullptr, "<tab><enter>", answer_cancel},
    {"RightMovesToNo", true, nullptr, "<right><enter>", answer_cancel},
    {"LeftWrapsToNo", true, nullptr, "<left><enter>", answer_cancel},
    {"TabTwiceIsBackOnYes", true, nullptr, "<tab><tab><enter>", answer_ok},
    {"ShiftTabGoesBack", true, nullptr, "<tab><s-tab><enter>", answer_ok},
    {"NLetterChoosesNo", true, nullptr, "n", answer_cancel},
    {"DefaultNoStartsOnNo", true, [](box_options& o) { o.default_no = true; }, "<enter>",
     answer_cancel},
    {"OwnLabelsTakeTheirLetters", true, [](box_options& o) { o.no_label = "Stop"; }, "s",
     answer_cancel},
    {"EscInYesNoIsEsc", true, nullptr, "<esc>", answer_esc},
};
INSTANTIATE_TEST_SUITE_P(Rows, TextAnswers, ::testing::ValuesIn(answer_rows), row_name);

TEST_F(Boxes, AMessageBoxStandsCentredFramedAndShadowedAndGivesTheScreenBack) {
  options.title = "Note";
  options.backtitle = "Setup of the books";
  begin("<snap><enter>");
  const pc::Snapshot before = pc::take_snapshot(*machine);
  msg_box(options, "Hello world, this is a message", 8, 40);
  const pc::Snapshot& s = seen();
  // Rows 8..15, columns 20..59: a frame of single lines.
  EXPECT_EQ(text_at(s, 8, 20, 1), "\xDA");
  EXPECT_EQ(text_at(s, 15, 59, 1), "\xD9");
  EXPECT_EQ(attr_at(s, 8, 20), grey_box);
  // The title centred in the top edge, the text on the second row inside.
  EXPECT_EQ(col_of(s, 8, " Note "), 37);
  EXPECT_EQ(attr_at(s, 8, 38), 0x74);
  EXPECT_EQ(text_at(s, 10, 22, 30), "Hello world, this is a message");
  // The button centred on the third row from the bottom, in focus.
  EXPECT_EQ(col_of(s, 13, "<Ok>"), 37);
  EXPECT_EQ(attr_at(s, 13, 37), red_highlight);
  // The shadow below and right of the frame; the backdrop and backtitle.
  EXPECT_EQ(attr_at(s, 16, 21), 0x07);
  EXPECT_EQ(attr_at(s, 9, 60), 0x07);
  EXPECT_EQ(attr_at(s, 16, 20), blue_backdrop);
  EXPECT_EQ(text_at(s, 0, 0, 18), "Setup of the books");
  // Closed: the screen as it was, the cursor where the caller had it.
  const pc::Snapshot after = pc::take_snapshot(*machine);
  EXPECT_EQ(after.cells, before.cells);
  int16_t r = 0, c = 0;
  vid_get_cursor(&r, &c);
  EXPECT_EQ(r, 3);
  EXPECT_EQ(c, 7);
}

struct LayoutRow {
  const char* name;
  std::string text;
  int16_t height, width;
  int top, left, bottom, right;    // the frame expected
  std::vector<std::string> lines;  // from the second row inside
};

class TextLayout : public Boxes, public ::testing::WithParamInterface<LayoutRow> {};

TEST_P(TextLayout, TheTextBreaksAndTheBoxTakesItsSize) {
  const LayoutRow& row = GetParam();
  begin("<snap><enter>");
  msg_box(options, row.text, row.height, row.width);
  const pc::Snapshot& s = seen();
  EXPECT_EQ(text_at(s, row.top, row.left, 1), "\xDA") << row.top << "," << row.left;
  EXPECT_EQ(text_at(s, row.bottom, row.right, 1), "\xD9") << row.bottom << "," << row.right;
  for (std::size_t i = 0; i < row.lines.size(); ++i)
    EXPECT_EQ(text_at(s, row.top + 2 + static_cast<int>(i), row.left + 2,
                      static_cast<int>(row.lines[i].size()) + 1),
              row.lines[i] + " ")
        << i;
}

const LayoutRow layout_rows[] = {
    {"SizedToItsText", "Proceed with it?", 0, 0, 9, 28, 15, 51, {"Proceed with it?"}},
    {"BackslashNBreaksTheLine", "Line1\\nLine2", 0, 0, 8, 33, 15, 45, {"Line1", "Line2"}},
    {"LineEndBreaksTheLine", "Line1\nLine2", 0, 0, 8, 33, 15, 45, {"Line1", "Line2"}},
    {"LongLineBreaksAtTheLastBlankThatFits",
     "one two three four five six",
     9,
     20,
     8,
     30,
     16,
     49,
     {"one two three", "four five six"}},
    {"WordLongerThanTheBoxIsCut",
     "abcdefghijklmnopqrstuvwxyz",
     9,
     20,
     8,
     30,
     16,
     49,
     {"abcdefghijklmnop", "qrstuvwxyz"}},
    {"TooLongForTheScreenBreaksToTheScreensWidth",
     std::string(60, 'a') + " " + std::string(30, 'b'),
     0,
     0,
     8,
     6,
     15,
     73,
     {std::string(60, 'a'), std::string(30, 'b')}},
};
INSTANTIATE_TEST_SUITE_P(Rows, TextLayout, ::testing::ValuesIn(layout_rows), row_name);

TEST_F(Boxes, AnInfoBoxStaysOnTheScreenAfterItReturns) {
  begin("");
  const box_result r = info_box(options, "Please wait", 0, 0);
  EXPECT_EQ(r.answer, answer_ok);
  const int row = row_with(pc::take_snapshot(*machine), "Please wait");
  EXPECT_GT(row, 0);
  EXPECT_EQ(attr(row, 40), grey_box);
  EXPECT_EQ(free_windows, window_stack_size);
}

TEST_F(Boxes, WithoutTheScreenABoxFailsAndDrawsNothing) {
  boot_library("<enter>");
  EXPECT_EQ(msg_box(options, "x", 0, 0).answer, answer_failed);
  EXPECT_EQ(list_box(options, list_kind::menu, "x", 0, 0, 0, {{"a", "b"}}).answer, answer_failed);
}

// --- Lists ------------------------------------------------------------------------

std::vector<list_item> numbered(int n) {
  std::vector<list_item> items;
  for (int i = 0; i < n; ++i)
    items.push_back({"t" + std::to_string(i), "Item " + std::to_string(i)});
  return items;
}
const std::vector<list_item> fruit = {{"apple", "Red"},
                                      {"banana", "Yellow"},
                                      {"blueberry", "Blue"},
                                      {"cherry", "Dark"},
                                      {"Bramble", "Black"}};

struct ListRow {
  const char* name;
  list_kind kind;
  std::vector<list_item> items;
  std::function<void(box_options&)> set;
  const char* keys;
  int16_t answer;
  int32_t index;                // menu and radio lists
  std::vector<int32_t> chosen;  // check lists
};

class ListKeys : public Boxes, public ::testing::WithParamInterface<ListRow> {};

TEST_P(ListKeys, TheKeysMoveMarkAndChoose) {
  const ListRow& row = GetParam();
  if (row.set) row.set(options);
  begin(row.keys);
  const box_result r = list_box(options, row.kind, "Pick", 0, 0, 4, row.items);
  EXPECT_EQ(r.answer, row.answer);
  EXPECT_EQ(r.index, row.index);
  EXPECT_EQ(r.chosen, row.chosen);
}

auto with_checks(std::vector<list_item> items, std::vector<int> on) {
  for (int i : on) items[static_cast<std::size_t>(i)].on = true;
  return items;
}

const ListRow list_rows[] = {
    {"EnterChoosesTheFirst", list_kind::menu, numbered(10), nullptr, "<enter>", answer_ok, 0, {}},
    {"DownMovesOne", list_kind::menu, numbered(10), nullptr, "<down><enter>", answer_ok, 1, {}},
    {"UpAtTheTopStays", list_kind::menu, numbered(10), nullptr, "<up><enter>", answer_ok, 0, {}},
    {"DownAtTheEndStays",
     list_kind::menu,
     numbered(3),
     nullptr,
     "<down><down><down><enter>",
     answer_ok,
     2,
     {}},
    {"PgDnMovesAWholeListHeight",
     list_kind::menu,
     numbered(10),
     nullptr,
     "<pgdn><enter>",
     answer_ok,
     4,
     {}},
    {"PgUpMovesAWholeListHeight",
     list_kind::menu,
     numbered(10),
     nullptr,
     "<end><pgup><enter>",
     answer_ok,
     5,
     {}},
    {"PgDnStopsAtTheLast",
     list_kind::menu,
     numbered(10),
     nullptr,
     "<pgdn><pgdn><pgdn><enter>",
     answer_ok,
     9,
     {}},
    {"PgUpStopsAtTheFirst",
     list_kind::menu,
     numbered(10),
     nullptr,
     "<down><pgup><enter>",
     answer_ok,
     0,
     {}},
    {"HomeAndEnd",
     list_kind::menu,
     numbered(10),
     nullptr,
     "<end><home><down><enter>",
     answer_ok,
     1,
     {}},
    {"LetterFindsTheNextTagStartingWithIt",
     list_kind::menu,
     fruit,
     nullptr,
     "b<enter>",
     answer_ok,
     1,
     {}},
    {"LetterAgainFindsTheOneAfter", list_kind::menu, fruit, nullptr, "bb<enter>", answer_ok, 2, {}},
    {"LetterIsCaseBlind", list_kind::menu, fruit, nullptr, "bbb<enter>", answer_ok, 4, {}},
    {"LetterGoesRoundToTheFirst", list_kind::menu, fruit, nullptr, "bbbb<enter>", answer_ok, 1, {}},
    {"LetterNoTagHasMovesNothing",
     list_kind::menu,
     fruit,
     nullptr,
     "<down>z<enter>",
     answer_ok,
     1,
     {}},
    {"NoTagsFindsByTheItem",
     list_kind::menu,
     fruit,
     [](box_options& o) { o.no_tags = true; },
     "d<enter>",
     answer_ok,
     3,
     {}},
    {"DefaultItemStartsThere",
     list_kind::menu,
     fruit,
     [](box_options& o) { o.default_item = "cherry"; },
     "<enter>",
     answer_ok,
     3,
     {}},
    {"TabTabReachesCancel",
     list_kind::menu,
     fruit,
     nullptr,
     "<tab><tab><enter>",
     answer_cancel,
     0,
     {}},
    {"TabEnterIsOk", list_kind::menu, fruit, nullptr, "<down><tab><enter>", answer_ok, 1, {}},
    {"ShiftTabFromTheListReachesCancel",
     list_kind::menu,
     fruit,
     nullptr,
     "<s-tab><enter>",
     answer_cancel,
     0,
     {}},
    {"ListKeysDoNotMoveTheListFromTheButtons",
     list_kind::menu,
     fruit,
     nullptr,
     "<tab><down><s-tab><enter>",
     answer_ok,
     0,
     {}},
    {"NoCancelLeavesOkAlone",
     list_kind::menu,
     fruit,
     [](box_options& o) { o.no_cancel = true; },
     "<tab><tab><tab><enter>",
     answer_ok,
     0,
     {}},
    {"EscIsEsc", list_kind::menu, fruit, nullptr, "<down><esc>", answer_esc, 1, {}},
    {"SpaceTogglesACheck",
     list_kind::check,
     with_checks(fruit, {0, 3}),
     nullptr,
     "<space><down><space><enter>",
     answer_ok,
     -1,
     {1, 3}},
    {"ChecksComeInListOrder",
     list_kind::check,
     fruit,
     nullptr,
     "<end><space><home><space><enter>",
     answer_ok,
     -1,
     {0, 4}},
    {"LetterMovesInACheckList",
     list_kind::check,
     fruit,
     nullptr,
     "c<space><enter>",
     answer_ok,
     -1,
     {3}},
    {"SpacePicksTheOneRadioItem",
     list_kind::radio,
     with_checks(fruit, {1}),
     nullptr,
     "<down><down><space><enter>",
     answer_ok,
     2,
     {}},
    {"RadioKeepsItsMarkWhereSpaceIsNotPressed",
     list_kind::radio,
     with_checks(fruit, {1}),
     nullptr,
     "<down><down><enter>",
     answer_ok,
     1,
     {}},
    {"RadioWithNoneMarkedGivesNone",
     list_kind::radio,
     fruit,
     nullptr,
     "<enter>",
     answer_ok,
     -1,
     {}},
};
INSTANTIATE_TEST_SUITE_P(Rows, ListKeys, ::testing::ValuesIn(list_rows), row_name);

// The rows of a list in view as the box waited, read from the box's middle.
std::vector<std::string> rows_shown(const pc::Snapshot& s, int first, int count, int col, int len) {
  std::vector<std::string> out;
  for (int r = first; r < first + count; ++r) out.push_back(text_at(s, r, col, len));
  return out;
}

TEST_F(Boxes, AListShowsItsMarksHighlightAndScrollBarAsItMoves) {
  begin("<snap><down><snap><pgdn><snap><end><snap><tab><snap><enter>");
  std::vector<list_item> items = numbered(12);
  items[1].on = true;
  list_box(options, list_kind::check, "Pick", 12, 40, 4, items);
  // The list at rows 9..12: marks, tags, items; the bar in the last column.
  const int top = 9, col = 23;
  EXPECT_EQ(rows_shown(seen(0), top, 4, col, 15),
            (std::vector<std::string>{"[ ] t0   Item 0", "[*] t1   Item 1", "[ ] t2   Item 2",
                                      "[ ] t3   Item 3"}));
  const int bar = 55;
  EXPECT_EQ(rows_shown(seen(0), top, 4, bar, 1),
            (std::vector<std::string>{"\x18", "\xDB", "\xB1", "\x19"}));
  // The current item stands out; the others do not.
  EXPECT_EQ(attr_at(seen(0), top, col + 4), red_highlight);
  EXPECT_EQ(attr_at(seen(0), top + 1, col + 4), blue_backdrop);
  EXPECT_EQ(attr_at(seen(1), top + 1, col + 4), red_highlight);
  EXPECT_EQ(attr_at(seen(1), top, col + 4), blue_backdrop);
  // PgDn: the view moves a list height, the current item with it.
  EXPECT_EQ(rows_shown(seen(2), top, 4, col, 15),
            (std::vector<std::string>{"[ ] t4   Item 4", "[ ] t5   Item 5", "[ ] t6   Item 6",
                                      "[ ] t7   Item 7"}));
  EXPECT_EQ(attr_at(seen(2), top + 1, col + 4), red_highlight);
  // End: the last item on the last row, the thumb at the bar's foot.
  EXPECT_EQ(text_at(seen(3), top + 3, col, 16), "[ ] t11  Item 11");
  EXPECT_EQ(rows_shown(seen(3), top, 4, bar, 1),
            (std::vector<std::string>{"\x18", "\xB1", "\xDB", "\x19"}));
  // Tab: the Ok button has the focus, the current item keeps a mark of its own.
  EXPECT_EQ(attr_at(seen(4), top + 3, col + 4), grey_box);
  const int ok_row = row_with(seen(4), "<Ok>");
  EXPECT_EQ(attr_at(seen(4), ok_row, col_of(seen(4), ok_row, "<Ok>")), red_highlight);
}

TEST_F(Boxes, AMenuStandsCentredWithTagsAndItemsInColumns) {
  begin("<snap><enter>");
  list_box(options, list_kind::menu, "Choose", 15, 50, 4, fruit);
  const pc::Snapshot& s = seen();
  const int r = row_with(s, "apple");
  ASSERT_GT(r, 0);
  const int c = col_of(s, r, "apple");
  EXPECT_EQ(text_at(s, r, c, 16), "apple     Red   ");
  EXPECT_EQ(text_at(s, r + 1, c, 16), "banana    Yellow");
  // Four rows in view of five items: the bar beside them.
  EXPECT_EQ(text_at(s, r, c + 18, 1), "\x18");
  // Centred: as much room left of the list as right of its bar, to a column.
  EXPECT_LE(std::abs((c - 16) - (63 - (c + 18))), 1);
}

TEST_F(Boxes, NoItemAndNoTagsShowOneColumn) {
  options.no_item = true;
  begin("<snap><enter>");
  list_box(options, list_kind::radio, "Pick", 12, 40, 3, fruit);
  EXPECT_EQ(text_at(seen(), 9, 23, 14), "( ) apple     ");
  options.no_item = false;
  options.no_tags = true;
  begin("<snap><enter>");
  list_box(options, list_kind::radio, "Pick", 12, 40, 3, fruit);
  EXPECT_EQ(text_at(seen(), 9, 23, 14), "( ) Red       ");
}

TEST_F(Boxes, ATenThousandItemListReachesItsEndAndFindsByLetter) {
  std::vector<list_item> items = numbered(10000);
  items.back().tag = "zulu";
  begin("<end><snap><home>z<snap><enter>");
  const box_result r = list_box(options, list_kind::menu, "Many", 20, 60, 10, items);
  EXPECT_EQ(r.index, 9999);
  const int last = row_with(seen(0), "Item 9999");
  EXPECT_GT(last, 0);
  EXPECT_EQ(row_with(seen(0), "Item 9989"), -1);
  EXPECT_EQ(row_with(seen(1), "Item 9999"), last);
}

// --- Text views ---------------------------------------------------------------------

TEST_F(Boxes, ATextBoxScrollsByLineAndPageAndEnds) {
  std::string text;
  for (int i = 0; i < 100; ++i) text += "line " + std::to_string(i) + "\n";
  begin("<snap><down><snap><pgdn><snap><end><snap><pgup><snap><home><snap><enter>");
  const box_result r = text_box(options, text, 10, 40);
  EXPECT_EQ(r.answer, answer_ok);
  // Four rows of text from the second row inside.
  auto first_line = [&](std::size_t i) { return text_at(seen(i), 9, 22, 8); };
  EXPECT_EQ(first_line(0), "line 0  ");
  EXPECT_EQ(first_line(1), "line 1  ");
  EXPECT_EQ(first_line(2), "line 5  ");
  EXPECT_EQ(first_line(3), "line 96 ");
  EXPECT_EQ(text_at(seen(3), 12, 22, 8), "line 99 ");
  EXPECT_EQ(first_line(4), "line 92 ");
  EXPECT_EQ(first_line(5), "line 0  ");
}

TEST_F(Boxes, ScrollTextTakesTheKeysFirstAndTabReachesTheButtons) {
  options.scroll_text = true;
  std::string text;
  for (int i = 0; i < 20; ++i) text += "row " + std::to_string(i) + "\\n";
  begin("<down><down><snap><tab><right><enter>");
  const box_result r = yesno_box(options, text, 10, 40);
  EXPECT_EQ(text_at(seen(), 9, 22, 6), "row 2 ");
  EXPECT_EQ(r.answer, answer_cancel);
}

TEST_F(Boxes, ASixteenMebibyteTextOpensAtItsStartAndEnds) {
  std::string text;
  text.reserve(16u << 20);
  for (int i = 0; text.size() < (16u << 20) - 64; ++i)
    text += "line " + std::to_string(i) + " of a long text, tab\there\n";
  const std::size_t last_start = text.rfind('\n', text.size() - 2) + 1;
  const std::string last = text.substr(last_start, text.find('\t', last_start) - last_start);
  begin("<snap><end><snap><enter>");
  text_box(options, text, 0, 0);
  // The whole screen's height: the text from row 2 to row 20 above the button.
  EXPECT_EQ(row_with(seen(0), "line 0 of a long text, tab      here"), 2);
  EXPECT_EQ(row_with(seen(1), last + " "), 20);
}

}  // namespace
}  // namespace corvana::testing
