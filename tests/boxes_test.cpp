// The boxes on the emulated screen, driven by key scripts: which key ends a
// box with which answer, what the list and text views show as they move,
// the marks, the scroll bar and the highlight, and the screen and cursor
// given back when a box closes.
#include "boxes/boxes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "case_names.h"
#include "console/console.h"
#include "field/field.h"
#include "library_case.h"
#include "menu/menu.h"
#include "pc/headless_front_end.h"
#include "screen/screen_state.h"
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
  // A menu file of the examples on drive C under a name of its own.
  void put_menu_file(const char* example, const char* name) {
    std::filesystem::copy_file(std::filesystem::path(CORVANA_MENUS) / example,
                               drive_c.path() / name);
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
    {"LeftOnTheFirstStays", true, nullptr, "<left><enter>", answer_ok},
    {"RightOnTheLastStays", true, nullptr, "<right><right><enter>", answer_cancel},
    {"DownMovesToNo", true, nullptr, "<down><enter>", answer_cancel},
    {"UpMovesBackToYes", true, nullptr, "<down><up><enter>", answer_ok},
    {"TabGoesRound", true, nullptr, "<tab><tab><tab><enter>", answer_cancel},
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
    {"OneCharacterIsAsNarrowAsItsButtonAllows", "x", 0, 0, 9, 35, 15, 43, {"x"}},
    {"NarrowerThanItsButtonIsWidened", "Hi", 8, 6, 8, 35, 15, 43, {"Hi"}},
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

struct LookRow {
  const char* name;
  std::function<void(box_options&)> set;
  int16_t height, width;
  std::function<void(const pc::Snapshot&)> check;
};

class BoxLooks : public Boxes, public ::testing::WithParamInterface<LookRow> {};

TEST_P(BoxLooks, TheOptionsShowOnTheScreen) {
  const LookRow& row = GetParam();
  row.set(options);
  begin("<snap><enter>");
  msg_box(options, "Hello", row.height, row.width);
  row.check(seen());
}

const LookRow look_rows[] = {
    {"TopLeftStandsInTheCorner", [](box_options& o) { o.top_left = true; }, 8, 40,
     [](const pc::Snapshot& s) {
       EXPECT_EQ(text_at(s, 0, 0, 1), "\xDA");
       EXPECT_EQ(text_at(s, 7, 39, 1), "\xD9");
       EXPECT_EQ(text_at(s, 2, 2, 5), "Hello");
     }},
    {"NoShadowLeavesTheBackdrop", [](box_options& o) { o.shadow = false; }, 8, 40,
     [](const pc::Snapshot& s) {
       EXPECT_EQ(attr_at(s, 16, 21), blue_backdrop);
       EXPECT_EQ(attr_at(s, 9, 60), blue_backdrop);
     }},
    {"MonoPaletteHasItsOwnColours", [](box_options& o) { o.palette = find_box_palette("mono"); }, 8,
     40,
     [](const pc::Snapshot& s) {
       EXPECT_EQ(attr_at(s, 0, 0), mono_palette[13]);
       EXPECT_EQ(attr_at(s, 8, 20), mono_palette[27]);
       EXPECT_NE(attr_at(s, 13, 37), attr_at(s, 13, 30));
     }},
    {"FullButtonsAreFramed", [](box_options& o) { o.full_buttons = true; }, 8, 40,
     [](const pc::Snapshot& s) {
       EXPECT_EQ(text_at(s, 11, 36, 6), "\xDA\xC4\xC4\xC4\xC4\xBF");
       EXPECT_EQ(text_at(s, 12, 36, 6), "\xB3 Ok \xB3");
       EXPECT_EQ(text_at(s, 13, 36, 6), "\xC0\xC4\xC4\xC4\xC4\xD9");
       EXPECT_EQ(attr_at(s, 12, 38), red_highlight);
     }},
    {"ALabelTooLongIsCutInsideTheFrame", [](box_options& o) { o.ok_label = std::string(100, 'K'); },
     8, 40,
     [](const pc::Snapshot& s) {
       // Widened to the whole screen for it, and the label cut to fit.
       EXPECT_EQ(text_at(s, 13, 79, 1), "\xB3");
       EXPECT_EQ(text_at(s, 13, 1, 2), "<K");
       EXPECT_EQ(text_at(s, 13, 77, 2), "> ");
     }},
    {"TooLargeIsTheWholeScreen", [](box_options&) {}, 40, 200,
     [](const pc::Snapshot& s) {
       EXPECT_EQ(text_at(s, 0, 0, 1), "\xDA");
       EXPECT_EQ(text_at(s, 24, 79, 1), "\xD9");
     }},
};
INSTANTIATE_TEST_SUITE_P(Rows, BoxLooks, ::testing::ValuesIn(look_rows), row_name);

struct EndingKeyRow {
  const char* name;
  std::function<box_result(const box_options&)> box;
  const char* keys;
  int16_t key;
};

class EndingKeys : public Boxes, public ::testing::WithParamInterface<EndingKeyRow> {};

TEST_P(EndingKeys, EveryBoxGivesTheKeyThatEndedItAndTheCursorBack) {
  const EndingKeyRow& row = GetParam();
  put_menu_file("accounts.mnu", "ACCOUNTS.MNU");
  begin(row.keys);
  const int16_t kind = get_cursor_kind();
  EXPECT_EQ(row.box(options).key, row.key);
  int16_t r = 0, c = 0;
  vid_get_cursor(&r, &c);
  EXPECT_EQ(r, 3);
  EXPECT_EQ(c, 7);
  EXPECT_EQ(get_cursor_kind(), kind);
}

box_result a_message(const box_options& o) { return msg_box(o, "Hi", 0, 0); }
box_result a_menu(const box_options& o) {
  return list_box(o, list_kind::menu, "Pick", 0, 0, 0, {{"a", "A"}, {"b", "B"}});
}
box_result an_input(const box_options& o) { return input_box(o, "Name", 0, 0, ""); }
box_result a_number(const box_options& o) {
  number_request q;
  q.text = "Count";
  return number_box(o, q);
}
box_result a_form(const box_options& o) {
  return form_box(o, "Who", 0, 0, 0, {{"Name", field_kind::text, 8, ""}});
}
box_result a_menu_file(const box_options& o) { return menu_file_box(o, "C:\\ACCOUNTS.MNU"); }

const EndingKeyRow ending_key_rows[] = {
    {"EnterOnAMessage", a_message, "<enter>", key_enter},
    {"SpaceOnAMessage", a_message, " ", ' '},
    {"ALetterOnAMessage", a_message, "o", 'o'},
    {"EscOnAMenu", a_menu, "<esc>", key_esc},
    {"EnterOnAMenu", a_menu, "<down><enter>", key_enter},
    {"SpaceOnAMenusButton", a_menu, "<tab><tab> ", ' '},
    {"EnterInAnInputLine", an_input, "ab<enter>", key_enter},
    {"EscInAnInputLine", an_input, "ab<esc>", key_esc},
    {"EnterInANumberBox", a_number, "12<enter>", key_enter},
    {"EnterInAForm", a_form, "<tab><enter>", key_enter},
    {"EnterInAMenuFilesMenu", a_menu_file, "<enter>", key_enter},
};
INSTANTIATE_TEST_SUITE_P(Rows, EndingKeys, ::testing::ValuesIn(ending_key_rows), row_name);

TEST_F(Boxes, AnEmptyListIsShownAndEndsWithNoItem) {
  begin("<down><space>x<enter>");
  const box_result r = list_box(options, list_kind::check, "Nothing", 0, 0, 0, {});
  EXPECT_EQ(r.answer, answer_ok);
  EXPECT_TRUE(r.chosen.empty());
}

TEST_F(Boxes, AnInfoBoxStaysOnTheScreenAfterItReturns) {
  begin("");
  const box_result r = info_box(options, "Please wait\\nworking", 0, 0);
  EXPECT_EQ(r.answer, answer_ok);
  // Sized to its text with a blank row above and below it, shadowed.
  const pc::Snapshot s = pc::take_snapshot(*machine);
  EXPECT_EQ(text_at(s, 9, 30, 1), "\xDA");
  EXPECT_EQ(text_at(s, 14, 48, 1), "\xD9");
  EXPECT_EQ(text_at(s, 11, 32, 11), "Please wait");
  EXPECT_EQ(text_at(s, 12, 32, 8), "working ");
  EXPECT_EQ(attr_at(s, 11, 45), grey_box);
  EXPECT_EQ(attr_at(s, 15, 31), 0x07);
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
    {"UpFromOkGoesBackToTheList",
     list_kind::menu,
     fruit,
     nullptr,
     "<tab><up><down><enter>",
     answer_ok,
     1,
     {}},
    {"RightStaysOnTheLastButton",
     list_kind::menu,
     fruit,
     nullptr,
     "<tab><right><right><enter>",
     answer_cancel,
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
    {"RadioOfSeveralMarkedKeepsTheLast",
     list_kind::radio,
     with_checks(fruit, {1, 3}),
     nullptr,
     "<enter>",
     answer_ok,
     3,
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
  // The menu's rows in the box's colour, a check list's in the list's.
  EXPECT_EQ(attr_at(s, r + 1, c), grey_box);
  EXPECT_EQ(attr_at(s, r, c), red_highlight);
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

// The screen changes each key makes, counted by the front end.
class CountingFrontEnd : public pc::HeadlessFrontEnd {
 public:
  using HeadlessFrontEnd::HeadlessFrontEnd;
  uint16_t wait_key(pc::Machine& m) override {
    at_key.push_back(changes);
    return HeadlessFrontEnd::wait_key(m);
  }
  void video_changed(pc::Machine&) override { ++changes; }
  std::size_t changes = 0;
  std::vector<std::size_t> at_key;
};

TEST_F(Boxes, AKeyCostsTheSameInAListOfTenThousandAsInOneOfTwenty) {
  auto per_key = [&](int n) {
    std::vector<list_item> items = numbered(n);
    items.back().tag = "zulu";
    auto counting = std::make_unique<CountingFrontEnd>(keys_of("<down><pgdn>z<up><home><enter>"));
    CountingFrontEnd* seen_by = counting.get();
    start(std::move(counting));
    list_box(options, list_kind::check, "Many", 20, 60, 8, items);
    std::vector<std::size_t> costs;
    for (std::size_t i = 1; i < seen_by->at_key.size(); ++i)
      costs.push_back(seen_by->at_key[i] - seen_by->at_key[i - 1]);
    return costs;
  };
  const std::vector<std::size_t> few = per_key(20), many = per_key(10000);
  ASSERT_EQ(few.size(), 5u);
  EXPECT_EQ(many, few);
}

struct EffectRow {
  const char* name;
  int16_t effect;
  int16_t frame;
  uint8_t corner;
  bool gives_back;  // the screen as it was after the close
};

class PopEffects : public Boxes, public ::testing::WithParamInterface<EffectRow> {};

TEST_P(PopEffects, EveryEffectShowsTheFramedBoxAndGivesTheScreenBack) {
  const EffectRow& row = GetParam();
  options.pop_effect = row.effect;
  options.frame = row.frame;
  begin("<snap><enter>");
  const pc::Snapshot before = pc::take_snapshot(*machine);
  EXPECT_EQ(msg_box(options, "Hello", 8, 40).answer, answer_ok);
  EXPECT_EQ(text_at(seen(), 8, 20, 1), std::string(1, static_cast<char>(row.corner)));
  EXPECT_EQ(text_at(seen(), 10, 22, 5), "Hello");
  EXPECT_EQ(pc::take_snapshot(*machine).cells == before.cells, row.gives_back);
  EXPECT_EQ(free_windows, window_stack_size);
}

const EffectRow effect_rows[] = {
    {"Effect0", 0, 1, 0xDA, true},
    {"Effect1", 1, 1, 0xDA, true},
    {"Effect2", 2, 1, 0xDA, true},
    {"Effect3Explodes", 3, 1, 0xDA, true},
    {"Effect4OnTheNextPage", 4, 1, 0xDA, true},
    // The effect that keeps the covered area for its caller to paint back.
    {"Effect5LeavesTheBoxInView", 5, 1, 0xDA, false},
    {"Effect6", 6, 1, 0xDA, true},
    {"Effect7OnTheNextPage", 7, 1, 0xDA, true},
    {"DoubleFrame", 3, 2, 0xC9, true},
    {"LibrarysDefault", -1, 1, 0xDA, true},
};
INSTANTIATE_TEST_SUITE_P(Rows, PopEffects, ::testing::ValuesIn(effect_rows), row_name);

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
  // The bar beside the text: its thumb at the top, and at the foot after End.
  EXPECT_EQ(rows_shown(seen(0), 9, 4, 57, 1),
            (std::vector<std::string>{"\x18", "\xDB", "\xB1", "\x19"}));
  EXPECT_EQ(rows_shown(seen(3), 9, 4, 57, 1),
            (std::vector<std::string>{"\x18", "\xB1", "\xDB", "\x19"}));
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

// --- Input lines ---------------------------------------------------------------------

struct InputRow {
  const char* name;
  const char* init;
  bool password;
  const char* keys;
  int16_t answer;
  const char* text;
};

class InputKeys : public Boxes, public ::testing::WithParamInterface<InputRow> {};

TEST_P(InputKeys, TheLineEditsAsAScriptsInputBoxDoes) {
  const InputRow& row = GetParam();
  begin(row.keys);
  const box_result r = input_box(options, "Name", 8, 40, row.init, row.password);
  EXPECT_EQ(r.answer, row.answer);
  EXPECT_EQ(r.text, row.text);
}

const InputRow input_rows[] = {
    {"TypingInsertsAfterTheInitialText", "init", false, "Ann<enter>", answer_ok, "initAnn"},
    {"BackspaceTakesTheLastCharacter", "init", false, "<bs>X<enter>", answer_ok, "iniX"},
    {"HomeThenTypingInsertsAtTheStart", "init", false, "<home>A<enter>", answer_ok, "Ainit"},
    {"InsTogglesOverwrite", "init", false, "<home><ins>AB<enter>", answer_ok, "ABit"},
    {"UpDoesNotLeaveTheLine", "", false, "a<up>b<enter>", answer_ok, "ab"},
    {"DownGoesToTheButtons", "", false, "ab<down><down><enter>", answer_cancel, ""},
    {"TabThenEnterIsOk", "init", false, "x<tab><enter>", answer_ok, "initx"},
    {"TabTabReachesCancel", "init", false, "x<tab><tab><enter>", answer_cancel, ""},
    {"ShiftTabReachesCancel", "init", false, "<s-tab><enter>", answer_cancel, ""},
    {"CancelsLetterFromTheButtons", "init", false, "<tab>c", answer_cancel, ""},
    {"ButtonsGoRoundToTheLine", "", false, "<tab><tab><tab>z<enter>", answer_ok, "z"},
    {"EscIsEsc", "init", false, "Ann<esc>", answer_esc, ""},
    {"ALineLongerThanItsCellsTakesItAll", "", false,
     "abcdefghijabcdefghijabcdefghijabcdefghijXY<enter>", answer_ok,
     "abcdefghijabcdefghijabcdefghijabcdefghijXY"},
    {"PasswordGivesWhatWasTyped", "abc", true, "d<enter>", answer_ok, "abcd"},
};
INSTANTIATE_TEST_SUITE_P(Rows, InputKeys, ::testing::ValuesIn(input_rows), row_name);

TEST_F(Boxes, AnInputLineStartsAfterItsTextAndAPasswordShowsStars) {
  begin("<snap>x<snap><enter>");
  input_box(options, "Name", 8, 40, "init", false);
  // The line a blank row below the text, two columns in, the cursor
  // after the text.
  EXPECT_EQ(text_at(seen(0), 11, 22, 5), "init ");
  EXPECT_EQ(attr_at(seen(0), 11, 22), blue_backdrop);
  EXPECT_EQ(seen(0).row, 11);
  EXPECT_EQ(seen(0).col, 26);
  EXPECT_EQ(text_at(seen(1), 11, 22, 6), "initx ");
  begin("<snap>d<snap><tab><snap><enter>");
  input_box(options, "Secret", 8, 40, "abc", true);
  EXPECT_EQ(text_at(seen(0), 11, 22, 4), "*** ");
  EXPECT_EQ(text_at(seen(1), 11, 22, 5), "**** ");
  EXPECT_EQ(text_at(seen(2), 11, 22, 5), "**** ");
}

// A tall box keeps its line a blank row below the text, not down by the
// buttons; a box without text starts it a blank row below the top edge.
TEST_F(Boxes, AnInputLineSitsABlankRowBelowItsText) {
  begin("<snap><enter><snap><enter>");
  input_box(options, "one\ntwo", 14, 40, "init", false);
  input_box(options, "", 10, 40, "init", false);
  EXPECT_EQ(text_at(seen(0), 5, 20, 1), "\xDA");
  EXPECT_EQ(text_at(seen(0), 7, 22, 3), "two");
  EXPECT_EQ(text_at(seen(0), 9, 22, 5), "init ");
  EXPECT_EQ(seen(0).row, 9);
  EXPECT_EQ(text_at(seen(1), 7, 20, 1), "\xDA");
  EXPECT_EQ(text_at(seen(1), 9, 22, 5), "init ");
}

TEST_F(Boxes, ALongInputLineScrollsWithAMarkWhereTextLiesBeyond) {
  begin(std::string(40, 'a') + "bcd<snap><enter>");
  input_box(options, "Name", 8, 40, "");
  // 43 characters in 36 cells: the end in view, the mark in the first cell.
  EXPECT_EQ(text_at(seen(), 11, 22, 1), "\x1B");
  EXPECT_EQ(text_at(seen(), 11, 54, 4), "abcd");
  EXPECT_EQ(seen().col, 58);
}

// --- Number and date boxes --------------------------------------------------------

struct NumberRow {
  const char* name;
  field_kind kind;
  const char* init;
  const char* min;  // a number, or a date of the kind; empty: none
  const char* max;
  bool iso;
  const char* keys;
  int16_t answer;
  const char* text;
  const char* message;  // on the screen at <snap>; empty: none looked for
};

class NumberKeys : public Boxes, public ::testing::WithParamInterface<NumberRow> {};

double bound(field_kind kind, const char* text, double none) {
  if (!*text) return none;
  double day = 0;
  if (date_bound(kind, text, &day)) return day;
  return std::stod(text);
}

TEST_P(NumberKeys, TheLibrarysFieldRefusesAWrongValueAndStays) {
  const NumberRow& row = GetParam();
  begin(row.keys);
  number_request q;
  q.kind = row.kind;
  q.text = "Value";
  q.height = 8;
  q.width = 40;
  q.init = row.init;
  q.min = bound(row.kind, row.min, -1e300);
  q.max = bound(row.kind, row.max, 1e300);
  q.iso = row.iso;
  const box_result r = number_box(options, q);
  EXPECT_EQ(r.answer, row.answer);
  EXPECT_EQ(r.text, row.text);
  if (*row.message) {
    EXPECT_GE(row_with(seen(), row.message), 0) << row.message;
  }
}

const NumberRow number_rows[] = {
    {"IntegerTyped", field_kind::integer, "", "", "", false, "42<enter>", answer_ok, "42", ""},
    {"IntegerKeepsItsStart", field_kind::integer, "7", "", "", false, "<enter>", answer_ok, "7",
     ""},
    {"IntegerOutsideItsBoundsIsRefusedAndTheFieldStays", field_kind::integer, "", "1", "10", false,
     "42<enter><snap><enter>3<enter>", answer_ok, "3", "the number must be between 1 and 10"},
    {"IntegerBeyondSixteenBitsIsRefused", field_kind::integer, "", "", "", false,
     "40000<enter><snap><enter>5<enter>", answer_ok, "5", "between -32768 and 32767"},
    {"AmountIsGroupedWithTwoDecimals", field_kind::amount, "", "", "", false, "1234.5<enter>",
     answer_ok, "1,234.50", ""},
    {"AmountInIsoHasAPointAndNoGrouping", field_kind::amount, "", "", "", true, "1234.5<enter>",
     answer_ok, "1234.50", ""},
    {"AmountStartsGrouped", field_kind::amount, "1,234.56", "", "", false, "<enter>", answer_ok,
     "1,234.56", ""},
    {"AmountAboveItsMaxIsRefused", field_kind::amount, "", "0", "100", false,
     "250<enter><snap><enter>99.99<enter>", answer_ok, "99.99",
     "the number must be between 0.00 and 100.00"},
    {"DateStartsFromIso", field_kind::date_mdyyyy, "2024-02-29", "", "", false, "<enter>",
     answer_ok, "2/29/2024", ""},
    {"DateInIso", field_kind::date_mdyyyy, "2/29/2024", "", "", true, "<enter>", answer_ok,
     "2024-02-29", ""},
    {"DateNotOnTheCalendarIsRefused", field_kind::date_mdyyyy, "", "", "", false,
     "2/30/2023<enter><snap><enter>3/1/2023<enter>", answer_ok, "3/1/2023", "Invalid Date"},
    {"DateWithoutItsSlashesIsRefused", field_kind::date_mdyyyy, "", "", "", false,
     "2023<enter><snap><enter>3/1/2023<enter>", answer_ok, "3/1/2023", "Wrong format"},
    {"DateOutsideItsBoundsIsRefused", field_kind::date_mdyyyy, "", "2020-01-01", "12/31/2020",
     false, "1/1/2021<enter><snap><enter>6/1/2020<enter>", answer_ok, "6/1/2020",
     "the date must be between 1/1/2020 and 12/31/2020"},
    {"MonthInIso", field_kind::date_myyyy, "2024-03", "", "", true, "<enter>", answer_ok, "2024-03",
     ""},
    {"TwoDigitYearIsOfThisCentury", field_kind::date_mdyy, "", "", "", true, "7/4/26<enter>",
     answer_ok, "2026-07-04", ""},
    {"TwoDigitYearKeepsTheStartsCentury", field_kind::date_myy, "1976-07", "", "", true,
     "8/77<enter>", answer_ok, "1977-08", ""},
    {"CancelGivesNoText", field_kind::integer, "5", "", "", false, "<tab><tab><enter>",
     answer_cancel, "", ""},
    {"EscInTheFieldIsEsc", field_kind::integer, "5", "", "", false, "12<esc>", answer_esc, "", ""},
};
INSTANTIATE_TEST_SUITE_P(Rows, NumberKeys, ::testing::ValuesIn(number_rows), row_name);

TEST_F(Boxes, AStartThatIsNoValueOfTheKindFailsBeforeDrawing) {
  begin("<enter>");
  const pc::Snapshot before = pc::take_snapshot(*machine);
  number_request q;
  for (auto [kind, init] :
       {std::pair{field_kind::integer, "abc"}, std::pair{field_kind::amount, "1.2.3"},
        std::pair{field_kind::date_mdyyyy, "2024-13-01"},
        std::pair{field_kind::date_myy, "2/3/24"}}) {
    q.kind = kind;
    q.init = init;
    const box_result r = number_box(options, q);
    EXPECT_EQ(r.answer, answer_failed) << init;
    EXPECT_FALSE(r.error.empty());
  }
  EXPECT_EQ(pc::take_snapshot(*machine).cells, before.cells);
}

TEST(FieldKinds, AScriptsNamesOfTheKinds) {
  field_kind k = field_kind::text;
  EXPECT_TRUE(field_kind_named("m/d/yy", &k));
  EXPECT_EQ(k, field_kind::date_mdyy);
  EXPECT_TRUE(field_kind_named("upper", &k));
  EXPECT_EQ(k, field_kind::upper);
  EXPECT_FALSE(field_kind_named("date", &k));
  double day = 0;
  EXPECT_TRUE(date_bound(field_kind::date_myyyy, "2000-01", &day));
  EXPECT_EQ(day, date_to_day_number(1, 1, 2000));
  EXPECT_FALSE(date_bound(field_kind::integer, "2000-01-01", &day));
}

// --- Forms ----------------------------------------------------------------------------

struct FormRow {
  const char* name;
  bool iso;
  const char* keys;
  int16_t answer;
  std::vector<std::string> fields;
};

class FormKeys : public Boxes, public ::testing::WithParamInterface<FormRow> {};

const std::vector<form_field> form_fields = {
    {"Name", field_kind::text, 10, ""},
    {"Born", field_kind::date_mdyyyy, 10, "1/1/2000"},
    {"Count", field_kind::integer, 4, "0"},
    {"Code", field_kind::upper, 6, ""},
};

TEST_P(FormKeys, TheFieldsAreMovedBetweenAndCheckedAsTheyAreLeft) {
  const FormRow& row = GetParam();
  begin(row.keys);
  const box_result r = form_box(options, "Who", 0, 0, 4, form_fields, row.iso);
  EXPECT_EQ(r.answer, row.answer);
  EXPECT_EQ(r.fields, row.fields);
}

const FormRow form_rows[] = {
    {"EnterGivesEveryFieldInOrder", false, "Ann<enter>", answer_ok, {"Ann", "1/1/2000", "0", ""}},
    {"TabMovesToTheNextField",
     false,
     "Ann<tab>7/4/1976<tab>12<tab>ab1<enter>",
     answer_ok,
     {"Ann", "7/4/1976", "12", "AB1"}},
    {"DownAndUpMoveToo",
     false,
     "<down><down>5<up><up>Bo<enter>",
     answer_ok,
     {"Bo", "1/1/2000", "5", ""}},
    {"ShiftTabMovesBack",
     false,
     "<tab><tab>7<s-tab><s-tab>X<enter>",
     answer_ok,
     {"X", "1/1/2000", "7", ""}},
    {"AFieldLeftWithAWrongValueStays",
     false,
     "<tab>13/1/2000<tab><enter>1/2/2000<enter>",
     answer_ok,
     {"", "1/2/2000", "0", ""}},
    {"IsoDates", true, "<enter>", answer_ok, {"", "2000-01-01", "0", ""}},
    {"TabFromTheLastFieldReachesOk",
     false,
     "<tab><tab><tab><tab><enter>",
     answer_ok,
     {"", "1/1/2000", "0", ""}},
    {"CancelGivesNoFields", false, "<tab><tab><tab><tab><tab><enter>", answer_cancel, {}},
    {"TabFromCancelGoesRoundToTheFirstField",
     false,
     "<tab><tab><tab><tab><tab><tab>Z<enter>",
     answer_ok,
     {"Z", "1/1/2000", "0", ""}},
    {"EscIsEsc", false, "Ann<esc>", answer_esc, {}},
};
INSTANTIATE_TEST_SUITE_P(Rows, FormKeys, ::testing::ValuesIn(form_rows), row_name);

TEST_F(Boxes, AnUpperCaseFieldShowsCapitalsAsTheyAreTyped) {
  begin("<tab><tab><tab>ab1c<snap><enter>");
  form_box(options, "Who", 0, 0, 4, form_fields, false);
  const int r = row_with(seen(), "Code");
  ASSERT_GT(r, 0);
  EXPECT_EQ(text_at(seen(), r, col_of(seen(), r, "Code") + 6, 5), "AB1C ");
}

TEST_F(Boxes, AFormShowsItsLabelsAndFieldsInColumnsAndScrolls) {
  begin("<snap><tab><tab><snap><enter>");
  form_box(options, "Who", 0, 0, 2, form_fields, false);
  const int r = row_with(seen(0), "Name");
  ASSERT_GT(r, 0);
  const int c = col_of(seen(0), r, "Name");
  EXPECT_EQ(text_at(seen(0), r + 1, c, 16), "Born  1/1/2000  ");
  EXPECT_EQ(row_with(seen(0), "Count"), -1);
  // Two rows in view: on the third field the view has moved on by one.
  EXPECT_EQ(text_at(seen(1), r, c, 16), "Born  1/1/2000  ");
  EXPECT_EQ(text_at(seen(1), r + 1, c, 8), "Count 0 ");
}

// --- Gauge ---------------------------------------------------------------------------

TEST_F(Boxes, AGaugeFillsItsBarAndTakesANewText) {
  begin("");
  std::vector<pc::Snapshot> steps;
  std::vector<gauge_step> script(2);
  script[0].percent = 40;
  script[1].percent = 75;
  script[1].new_text = true;
  script[1].text = "Copying";
  std::size_t next = 0;
  const pc::Snapshot before = pc::take_snapshot(*machine);
  const box_result r = gauge_box(options, "Working", 7, 50, 0, [&](gauge_step& s) {
    steps.push_back(pc::take_snapshot(*machine));
    if (next == script.size()) return false;
    s = script[next++];
    return true;
  });
  EXPECT_EQ(r.answer, answer_ok);
  ASSERT_EQ(steps.size(), 3u);
  // Rows 9..15, columns 15..64: the bar on row 13 from column 18, 44 cells.
  EXPECT_EQ(text_at(steps[0], 10, 17, 7), "Working");
  EXPECT_EQ(text_at(steps[0], 13, 18 + 21, 2), "0%");
  EXPECT_EQ(attr_at(steps[0], 13, 18), blue_backdrop);
  EXPECT_EQ(text_at(steps[1], 13, 18 + 20, 3), "40%");
  // 40% of 44 cells: 17 filled.
  EXPECT_EQ(attr_at(steps[1], 13, 18 + 16), 0x4F);
  EXPECT_EQ(attr_at(steps[1], 13, 18 + 17), blue_backdrop);
  EXPECT_EQ(text_at(steps[2], 10, 17, 8), "Copying ");
  EXPECT_EQ(text_at(steps[2], 13, 18 + 20, 3), "75%");
  EXPECT_EQ(pc::take_snapshot(*machine).cells, before.cells);
}

TEST_F(Boxes, AGaugeSizedToItsTextHasItsBarTwoRowsBelowIt) {
  begin("");
  std::vector<pc::Snapshot> shown;
  gauge_box(options, "Working on it", 0, 0, 30, [&](gauge_step&) {
    shown.push_back(pc::take_snapshot(*machine));
    return false;
  });
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(text_at(shown[0], 9, 29, 1), "\xDA");
  EXPECT_EQ(text_at(shown[0], 15, 49, 1), "\xD9");
  EXPECT_EQ(text_at(shown[0], 10, 31, 13), "Working on it");
  EXPECT_EQ(text_at(shown[0], 13, 38, 3), "30%");
}

// --- A menu file's menu ---------------------------------------------------------------

struct MenuFileRow {
  const char* name;
  const char* keys;
  int16_t answer;
  int32_t index;
};

class MenuFileKeys : public Boxes, public ::testing::WithParamInterface<MenuFileRow> {};

TEST_P(MenuFileKeys, ItsItemsAreChosenByNumberAndTheUnavailableNot) {
  const MenuFileRow& row = GetParam();
  put_menu_file("accounts.mnu", "ACCOUNTS.MNU");
  begin(row.keys);
  const box_result r = menu_file_box(options, "C:\\ACCOUNTS.MNU");
  EXPECT_EQ(r.answer, row.answer);
  EXPECT_EQ(r.index, row.index);
}

const MenuFileRow menu_file_rows[] = {
    {"EnterChoosesTheFirstItemNumberOne", "<enter>", answer_ok, 1},
    {"DownMovesToTheNext", "<down><enter>", answer_ok, 2},
    {"AnUnavailableItemIsNotChosen", "<end><up><enter><down><enter>", answer_ok, 8},
    {"NorByItsButton", "<end><up><tab><enter><s-tab><down><enter>", answer_ok, 8},
    {"ALetterFindsTheItemPastItsBlank", "r<enter>", answer_ok, 5},
    {"TheLetterAgainFindsTheNext", "ee<enter>", answer_ok, 4},
    {"CancelIsCancel", "<s-tab><enter>", answer_cancel, 1},
};
INSTANTIATE_TEST_SUITE_P(Rows, MenuFileKeys, ::testing::ValuesIn(menu_file_rows), row_name);

TEST_F(Boxes, AMenuFileShowsItsTitleAndItsOwnColours) {
  put_menu_file("accounts.mnu", "ACCOUNTS.MNU");
  begin("<snap><enter>");
  menu_file_box(options, "C:\\ACCOUNTS.MNU");
  const pc::Snapshot& s = seen();
  const int title = row_with(s, " Accounts ");
  EXPECT_GE(title, 0);
  // No text above the items: the first a blank row below the top edge.
  EXPECT_EQ(row_with(s, "Open a ledger"), title + 2);
  const int open = row_with(s, "Open a ledger");
  const int print = row_with(s, "Print statements");
  const int close = row_with(s, "Close the ledger");
  // The file's bar on the first item, its normal colour and its colour of
  // an item not available.
  EXPECT_EQ(attr_at(s, open, col_of(s, open, "Open")), 0x70);
  EXPECT_EQ(attr_at(s, close, col_of(s, close, "Close")), 0x1F);
  EXPECT_EQ(attr_at(s, print, col_of(s, print, "Print")), 0x17);
}

TEST_F(Boxes, AMenuFileThatDoesNotLoadSaysSoAndFails) {
  begin("<snap><enter><enter><enter><enter>");
  const box_result r = menu_file_box(options, "C:\\NONE.MNU");
  EXPECT_EQ(r.answer, answer_failed);
  EXPECT_FALSE(r.error.empty());
  EXPECT_GE(row_with(seen(), "Could not"), 0);
  EXPECT_EQ(free_windows, window_stack_size);
}

TEST_F(Boxes, AMenuFileReadInPartLeavesNoMenuBehind) {
  put_menu_file("shortitm.mnu", "SHORTITM.MNU");
  begin("<snap><enter><enter><enter><enter>");
  const box_result r = menu_file_box(options, "C:\\SHORTITM.MNU");
  EXPECT_EQ(r.answer, answer_failed);
  EXPECT_GE(row_with(seen(), "SHORTITM.MNU"), 0);
  for (int16_t k = 1; k <= menu_slots; ++k) EXPECT_EQ(get_menu(k), nullptr) << k;
}

}  // namespace
}  // namespace corvana::testing
