// The field driver and line editor as the user meets them: keys typed into a
// field, the text and attributes on the emulated screen, the cursor shape,
// the refusal tones and what the caller's buffer holds afterwards.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "case_names.h"
#include "console/console.h"
#include "field/field.h"
#include "library_case.h"
#include "screen/screen_state.h"

namespace corvana {
namespace {

// The speaker's pitch for a tone asked at `hz`: the timer divides its clock
// by the divisor computed from the larger numerator.
constexpr int sounded(int hz) { return 1193182 / (1331000 / hz); }
constexpr int reject_high = sounded(1250);
constexpr int reject_low = sounded(850);
constexpr int error_low = sounded(550);

// Scan lines of the cursor kinds in the large group (display type 11).
constexpr int thick_start = 5, thick_end = 7;
constexpr int half_start = 4, half_end = 5;

constexpr int16_t field_row = 5, field_col = 10;
constexpr uint8_t field_attr = 15;

// Each case starts the library on a VGA, a display of the large cursor group.
class Field : public testing::LibraryCase {
 protected:
  // A text field over `text` at (row, col): the key that left it.
  int16_t edit(const std::string& notation, const char* text, int16_t width = 10, int16_t type = 1,
               int16_t row = field_row, int16_t col = field_col) {
    start(notation);
    std::snprintf(buffer, sizeof buffer, "%s", text);
    field_value value;
    value.text = buffer;
    return edit_field(row, col, width, type, field_attr, 0, 0, &value);
  }

  std::string cells(int r, int c, int n) const {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>(ch(r, c + i));
    return s;
  }

  // The pitches sounded so far.
  std::vector<int> pitches() const {
    std::vector<int> hz;
    for (const pc::Tone& t : machine->tones) hz.push_back(t.hz);
    return hz;
  }

  static std::vector<int> rejects(int n) {
    std::vector<int> hz;
    for (int i = 0; i < n; ++i) hz.insert(hz.end(), {reject_high, reject_low});
    return hz;
  }

  char buffer[100] = {};
};

struct EditCase {
  const char* name;  // the fault the row guards, as the case's name
  const char* text;
  int16_t width;
  int16_t type;
  const char* keys;
  const char* stored;
  const char* shown;  // the field's cells afterwards
  int refusals;
};

std::ostream& operator<<(std::ostream& os, const EditCase& c) {
  return os << '"' << c.text << "\" width " << c.width << " type " << c.type << ": " << c.keys;
}

class FieldEditing : public Field, public ::testing::WithParamInterface<EditCase> {};

TEST_P(FieldEditing, StoresShowsAndRefusesAsTyped) {
  const EditCase& c = GetParam();
  EXPECT_EQ(edit(c.keys, c.text, c.width, c.type), key_enter);
  EXPECT_STREQ(buffer, c.stored);
  EXPECT_EQ(cells(field_row, field_col, c.width), c.shown);
  for (int i = 0; i < c.width; ++i) EXPECT_EQ(attr(field_row, field_col + i), field_attr) << i;
  EXPECT_EQ(pitches(), rejects(c.refusals));
}

INSTANTIATE_TEST_SUITE_P(
    Keys, FieldEditing,
    ::testing::Values(
        // Typing must start in overwrite mode on the first cell.
        EditCase{"typing_overwrites_from_first_cell", "abc", 10, 1, "xy<Enter>", "xyc",
                 "xyc       ", 0},
        // Ins must switch to insert mode.
        EditCase{"ins_switches_to_insert", "abc", 10, 1, "<Ins>x<Enter>", "xabc", "xabc      ", 0},
        // A second Ins must go back to overwrite mode.
        EditCase{"second_ins_back_to_overwrite", "abc", 10, 1, "<Ins><Ins>x<Enter>", "xbc",
                 "xbc       ", 0},
        // End must put the cursor after the text so typing appends.
        EditCase{"end_then_typing_appends", "abc", 10, 1, "<End>d<Enter>", "abcd", "abcd      ", 0},
        // A full field in insert mode must replace, not insert.
        EditCase{"full_field_insert_replaces", "abc", 3, 1, "<Ins>x<Enter>", "xbc", "xbc", 0},
        // Insert mode must grow the text only until the field is full.
        EditCase{"insert_grows_until_full", "ab", 3, 1, "<Ins>xy<Enter>", "xyb", "xyb", 0},
        // Typing past the last cell must replace the last character.
        EditCase{"past_last_cell_replaces_last", "", 3, 1, "abcde<Enter>", "abe", "abe", 0},
        // Backspace must delete before the cursor and blank the uncovered cell.
        EditCase{"backspace_at_end_blanks_cell", "abc", 10, 1, "<End><BS><Enter>", "ab",
                 "ab        ", 0},
        EditCase{"backspace_inside_closes_up", "abcd", 10, 1, "<Right><Right><BS><Enter>", "acd",
                 "acd       ", 0},
        // Del must delete under the cursor and blank the uncovered cell.
        EditCase{"del_closes_up_and_blanks", "abc", 10, 1, "<Del><Enter>", "bc", "bc        ", 0},
        // Left, Right and Home must move the cursor within the text.
        EditCase{"right_and_left_move_in_text", "abc", 10, 1, "<Right><Right><Left>x<Enter>", "axc",
                 "axc       ", 0},
        EditCase{"home_moves_to_first_cell", "abc", 10, 1, "<End><Home>x<Enter>", "xbc",
                 "xbc       ", 0},
        // Home, Left and Backspace at the first cell must be refused.
        EditCase{"first_cell_refuses_home_left_bs", "abc", 10, 1, "<Home><Left><BS><Enter>", "abc",
                 "abc       ", 3},
        // Right and End at the end of the text must be refused.
        EditCase{"text_end_refuses_right_and_end", "ab", 10, 1, "<Right><Right><Right><End><Enter>",
                 "ab", "ab        ", 2},
        // Del with no character under the cursor must be refused.
        EditCase{"del_past_text_refused", "ab", 10, 1, "<End><Del><Enter>", "ab", "ab        ", 1},
        // Del in an empty field must be refused, not blank a cell.
        EditCase{"del_in_empty_field_refused", "", 4, 1, "<Del><Enter>", "", "    ", 1},
        // Type 1 must refuse the tilde and take space and the right brace.
        EditCase{"type_1_refuses_tilde", "", 10, 1, "~ }<Enter>", " }", " }        ", 1},
        // Type 2 must take letters, digits and path characters only.
        EditCase{"type_2_takes_path_characters", "", 12, 2, "aZ09:\\*?_. -<Enter>", "aZ09:\\*?_.",
                 "aZ09:\\*?_.  ", 2},
        // PgUp, PgDn and shifted function keys must be refused in each text type.
        EditCase{"type_1_refuses_page_and_shift_keys", "ab", 10, 1,
                 "<PgUp><PgDn><S-F1><S-F10><Enter>", "ab", "ab        ", 4},
        EditCase{"type_2_refuses_page_and_shift_keys", "ab", 10, 2,
                 "<PgUp><PgDn><S-F1><S-F10><Enter>", "ab", "ab        ", 4},
        // A caller's text longer than the field must be cut to the field.
        EditCase{"long_text_cut_to_field", "abcdefghijkl", 5, 1, "<Enter>", "abcde", "abcde", 0},
        // A function key must go to its hook and leave the field open, the
        // cursor where it was.
        EditCase{"function_key_keeps_field_open", "abc", 10, 1, "x<F2>y<F10><Enter>", "xyc",
                 "xyc       ", 2}),
    testing::row_name);

struct LeaveCase {
  const char* name;  // the fault the row guards, as the case's name
  const char* keys;
  int16_t key;
  const char* stored;
};

std::ostream& operator<<(std::ostream& os, const LeaveCase& c) { return os << c.keys; }

class FieldLeaving : public Field, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(FieldLeaving, LeaveKeyIsTheResultAndOnlyEscKeepsTheBuffer) {
  const LeaveCase& c = GetParam();
  EXPECT_EQ(edit(c.keys, "abc"), c.key);
  EXPECT_STREQ(buffer, c.stored);
}

INSTANTIATE_TEST_SUITE_P(Keys, FieldLeaving,
                         ::testing::Values(
                             // Enter must store the text.
                             LeaveCase{"enter_stores", "xy<Enter>", key_enter, "xyc"},
                             // Up and Down must store like Enter and come back as themselves.
                             LeaveCase{"up_stores", "xy<Up>", key_up, "xyc"},
                             LeaveCase{"down_stores", "xy<Down>", key_down, "xyc"},
                             // Tab and Shift-Tab must store like Enter and come back as themselves.
                             LeaveCase{"tab_stores", "xy<Tab>", key_tab, "xyc"},
                             LeaveCase{"shift_tab_stores", "xy<S-Tab>", key_shift_tab, "xyc"},
                             // Esc must leave the caller's buffer as it was.
                             LeaveCase{"esc_keeps_buffer", "xyz<End>more<Esc>", key_esc, "abc"}),
                         testing::row_name);

struct KeptCase {
  const char* name;  // the fault the row guards, as the case's name
  const char* text;
  int16_t width;
  const char* keys;
  const char* shown;  // the field's cells after Esc
};

std::ostream& operator<<(std::ostream& os, const KeptCase& c) {
  return os << '"' << c.text << "\" width " << c.width << ": " << c.keys;
}

class FieldLeftWithEsc : public Field, public ::testing::WithParamInterface<KeptCase> {};

TEST_P(FieldLeftWithEsc, ShowsTheKeptTextOverTheWholeField) {
  const KeptCase& c = GetParam();
  EXPECT_EQ(edit(c.keys, c.text, c.width), key_esc);
  EXPECT_STREQ(buffer, c.text);
  EXPECT_EQ(cells(field_row, field_col, c.width), c.shown);
  for (int i = 0; i < c.width; ++i) EXPECT_EQ(attr(field_row, field_col + i), field_attr) << i;
}

INSTANTIATE_TEST_SUITE_P(
    Keys, FieldLeftWithEsc,
    ::testing::Values(
        // Characters typed past the kept text must not stay on screen.
        KeptCase{"typed_past_kept_text_cleared", "abcde", 10, "xy<End>fg<Esc>", "abcde     "},
        // Characters typed over the kept text must give way to it.
        KeptCase{"typed_over_kept_text_restored", "abc", 5, "xyzuv<Esc>", "abc  "},
        // An empty kept text must leave the field blank.
        KeptCase{"empty_kept_text_blank", "", 4, "wxyz<Esc>", "    "}),
    testing::row_name);

struct PlaceCase {
  const char* name;  // the fault the row guards, as the case's name
  int16_t row, col, width;
  int at_row, at_col, at_width;
};

std::ostream& operator<<(std::ostream& os, const PlaceCase& c) {
  return os << "row " << c.row << " column " << c.col << " width " << c.width;
}

class FieldPlacing : public Field, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(FieldPlacing, FieldIsBroughtOntoTheScreen) {
  const PlaceCase& c = GetParam();
  const std::string text(99, 'q');
  EXPECT_EQ(edit("<Enter>", text.c_str(), c.width, 1, c.row, c.col), key_enter);
  EXPECT_EQ(cells(c.at_row, c.at_col, c.at_width), std::string(c.at_width, 'q'));
  for (int i = 0; i < c.at_width; ++i) EXPECT_EQ(attr(c.at_row, c.at_col + i), field_attr) << i;
  EXPECT_NE(attr(c.at_row, c.at_col + c.at_width), field_attr);
  EXPECT_EQ(std::strlen(buffer), static_cast<std::size_t>(c.at_width));
}

INSTANTIATE_TEST_SUITE_P(Places, FieldPlacing,
                         ::testing::Values(
                             // A width above 78 must become 78.
                             PlaceCase{"width_above_78", 5, 0, 90, 5, 0, 78},
                             // A row below the screen must become row 0.
                             PlaceCase{"row_below_screen", 30, 10, 5, 0, 10, 5},
                             // A row above the screen must become row 0.
                             PlaceCase{"row_above_screen", -1, 10, 5, 0, 10, 5},
                             // A field running past column 79 must move to column 0.
                             PlaceCase{"past_column_79_moves_to_0", 5, 70, 20, 5, 0, 20},
                             // A field ending on column 79 must stay where asked.
                             PlaceCase{"ending_on_column_79_stays", 5, 59, 20, 5, 59, 20},
                             // A field one column further must move to column 0.
                             PlaceCase{"one_column_further_moves_to_0", 5, 60, 20, 5, 0, 20},
                             // A negative column must become column 0.
                             PlaceCase{"negative_column", 5, -3, 5, 5, 0, 5},
                             // A width below 1 must become 1.
                             PlaceCase{"width_below_1", 5, 10, 0, 5, 10, 1}),
                         testing::row_name);

TEST_F(Field, WidthOneFieldStartingEmptyShowsHalfBlockFromSecondCharacter) {
  EXPECT_EQ(edit("<Snap>a<Snap>b<Snap><Enter>", "", 1), key_enter);
  const auto& snaps = front->snapshots;
  ASSERT_EQ(snaps.size(), 3u);
  EXPECT_FALSE(snaps[0].hidden);
  EXPECT_EQ(snaps[0].col, field_col);
  EXPECT_EQ(snaps[0].row, field_row);
  EXPECT_EQ(snaps[0].start, thick_start);
  EXPECT_EQ(snaps[0].end, thick_end);
  EXPECT_EQ(snaps[1].start, thick_start);
  // The last cell typed leaves the cursor one cell right of the field.
  EXPECT_EQ(snaps[1].col, field_col + 1);
  EXPECT_EQ(snaps[2].start, half_start);
  EXPECT_EQ(snaps[2].end, half_end);
  EXPECT_EQ(snaps[2].col, field_col + 1);
  EXPECT_STREQ(buffer, "b");
}

TEST_F(Field, WidthOneFieldStartingFullShowsHalfBlockFromFirstCharacter) {
  EXPECT_EQ(edit("a<Snap><Enter>", "q", 1), key_enter);
  ASSERT_EQ(front->snapshots.size(), 1u);
  EXPECT_EQ(front->snapshots[0].start, half_start);
  EXPECT_EQ(front->snapshots[0].end, half_end);
  EXPECT_STREQ(buffer, "a");
}

TEST_F(Field, InsShowsHalfBlockInInsertModeAndThickInOverwriteMode) {
  EXPECT_EQ(edit("<Ins><Snap><Ins><Snap><Enter>", "abc"), key_enter);
  const auto& snaps = front->snapshots;
  ASSERT_EQ(snaps.size(), 2u);
  EXPECT_EQ(snaps[0].start, half_start);
  EXPECT_EQ(snaps[0].end, half_end);
  EXPECT_EQ(snaps[1].start, thick_start);
  EXPECT_EQ(snaps[1].end, thick_end);
}

TEST_F(Field, CursorKindAtEntryIsSetBackOnReturn) {
  for (int16_t kind = 0; kind <= 3; ++kind) {
    start("x<Snap><Enter>");
    set_cursor_kind(kind);
    std::snprintf(buffer, sizeof buffer, "abc");
    field_value value;
    value.text = buffer;
    EXPECT_EQ(edit_field(field_row, field_col, 10, 1, field_attr, 0, 0, &value), key_enter);
    EXPECT_EQ(get_cursor_kind(), kind);
    // While editing the cursor shows the mode, whatever it was before.
    ASSERT_EQ(front->snapshots.size(), 1u);
    EXPECT_EQ(front->snapshots[0].start, thick_start) << kind;
  }
}

TEST_F(Field, TypeWithoutConversionOpensNothing) {
  for (int16_t type : {int16_t{0}, int16_t{10}, int16_t{-1}}) {
    start("x<Enter>");
    cursor_underline();
    const std::string before = cells(field_row, field_col, 10);
    std::snprintf(buffer, sizeof buffer, "abc");
    field_value value;
    value.text = buffer;
    EXPECT_EQ(edit_field(field_row, field_col, 10, type, field_attr, 0, 0, &value), 0) << type;
    EXPECT_EQ(value.text, buffer);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(cells(field_row, field_col, 10), before);
    EXPECT_NE(attr(field_row, field_col), field_attr);
    EXPECT_EQ(front->keys_left(), 2u);
    EXPECT_EQ(get_cursor_kind(), 1);
  }
}

TEST_F(Field, F1ShowsTheHelpLineAndTheFieldStaysOpen) {
  // The key after F1 answers the help line.
  start("x<F1>?y<Enter>");
  set_all_fkeys(1);
  std::snprintf(buffer, sizeof buffer, "abc");
  field_value value;
  value.text = buffer;
  EXPECT_EQ(edit_field(field_row, field_col, 10, 1, field_attr, 0, 0, &value), key_enter);
  EXPECT_EQ(cells(24, 0, 27), "Help Function -- Index is 0");
  EXPECT_STREQ(buffer, "xyc");
  EXPECT_EQ(cells(field_row, field_col, 3), "xyc");
}

TEST_F(Field, LineEditorKeepsWithinItsBufferAndTheWidestField) {
  // A starting text longer than the editor's buffer is cut, and the width is
  // held to 78 however wide the caller asks.
  start(std::string(85, 'z') + "<Enter>" + "<End>x<Enter>");
  char text[200] = {};
  int16_t leave = 0;
  EXPECT_EQ(edit_line(text, 0, 0, 200, 1, 7, &leave), key_enter);
  EXPECT_EQ(leave, leave_enter);
  EXPECT_EQ(std::string(text), std::string(78, 'z'));

  // Typed at the end of the 79 characters it holds, a character replaces
  // the last of them; nothing is written past them.
  std::memset(text, 'a', 150);
  EXPECT_EQ(edit_line(text, 2, 0, 200, 1, 7, &leave), key_enter);
  EXPECT_EQ(std::strlen(text), 79u);
  EXPECT_EQ(text[77], 'a');
  EXPECT_EQ(text[78], 'x');
  EXPECT_EQ(text[80], 'a');
}

TEST_F(Field, LineEditorLeftWithEscKeepsTheCallersText) {
  start("xy<Esc>");
  char text[20] = "abc";
  int16_t leave = 0;
  EXPECT_EQ(edit_line(text, 0, 0, 10, 1, 7, &leave), key_esc);
  EXPECT_EQ(leave, leave_esc);
  EXPECT_STREQ(text, "abc");
}

struct BufferCase {
  const char* name;  // the fault the row guards, as the case's name
  int16_t pos, len;
  int16_t mode;
  const char* after;
  bool beeps;
};

std::ostream& operator<<(std::ostream& os, const BufferCase& c) {
  return os << "mode " << c.mode << " at " << c.pos;
}

class EditBuffer : public Field, public ::testing::WithParamInterface<BufferCase> {};

TEST_P(EditBuffer, ChangesTheTextByMode) {
  const BufferCase& c = GetParam();
  start("");
  char buf[line_buffer_bytes] = "abcd";
  EXPECT_EQ(edit_buffer(buf, c.pos, c.len, 'X', c.mode), 1);
  EXPECT_STREQ(buf, c.after);
  EXPECT_EQ(pitches(), c.beeps ? std::vector<int>{error_low} : std::vector<int>{});
}

INSTANTIATE_TEST_SUITE_P(Modes, EditBuffer,
                         ::testing::Values(
                             // Insert must move the rest of the text right.
                             BufferCase{"insert_moves_rest_right", 1, 4, 1, "aXbcd", false},
                             // Insert at the end must append.
                             BufferCase{"insert_at_end_appends", 4, 4, 1, "abcdX", false},
                             // Delete must move the rest of the text left.
                             BufferCase{"delete_moves_rest_left", 1, 4, 2, "acd", false},
                             // Delete of the last character must shorten the text.
                             BufferCase{"delete_last_shortens", 3, 4, 2, "abc", false},
                             // Mode 3 must write a minus sign.
                             BufferCase{"mode_3_writes_minus", 0, 4, 3, "-bcd", false},
                             // Overwrite must replace the character.
                             BufferCase{"overwrite_replaces", 0, 4, 4, "Xbcd", false},
                             // Overwrite at the terminator must grow the text.
                             BufferCase{"overwrite_at_terminator_grows", 4, 4, 4, "abcdX", false},
                             // An unknown mode must beep and change nothing: 0, below the modes,
                             BufferCase{"mode_0_beeps", 0, 4, 0, "abcd", true},
                             // ... and 5, above them.
                             BufferCase{"mode_5_beeps", 0, 4, 5, "abcd", true}),
                         testing::row_name);

TEST_F(Field, EditBufferNeverWritesPastTheBuffer) {
  start("");
  const std::pair<int16_t, int16_t> extremes[] = {{78, 200},  {300, 4}, {-5, -5},
                                                  {0, 32767}, {78, 78}, {79, 79}};
  for (int16_t mode = 1; mode <= 4; ++mode) {
    for (auto [pos, len] : extremes) {
      char guarded[100];
      std::memset(guarded, '#', sizeof guarded);
      std::memset(guarded, 'a', 79);
      guarded[79] = '\0';
      edit_buffer(guarded, pos, len, 'X', mode);
      EXPECT_EQ(guarded[79], '\0') << mode << " " << pos << " " << len;
      EXPECT_EQ(std::string(guarded + 80, 20), std::string(20, '#'));
    }
  }
}

TEST(CharacterClasses, EachTypeTakesItsCharactersAndNoExtendedKey) {
  struct ClassCase {
    int16_t type;
    const char* accepted;
    const char* refused;
  };
  const ClassCase cases[] = {
      // Type 1 must stop at the right brace.
      {1, " }aZ0", "~\x7f\x1f"},
      // Type 2 must take letters, digits and path characters only.
      {2, "azAZ09\\_*?:.", " -/,+"},
      // Type 3 must take digits and signs only.
      {3, "0123456789+-", ",./a "},
      // Type 4 must add the comma only.
      {4, "09+-,", "./a"},
      // Type 5 must add the period only.
      {5, "09+-,.", "/a"},
      // Dates and every other type must take digits and slashes only.
      {6, "09/", "-+.,a"},
      {9, "09/", "-+.,a"},
      {0, "09/", "-+.,a"},
  };
  for (const ClassCase& c : cases) {
    const char_class accepts = char_class_for_type(c.type);
    for (const char* p = c.accepted; *p; ++p) {
      EXPECT_EQ(accepts(static_cast<uint8_t>(*p)), 1) << c.type << " " << *p;
    }
    for (const char* p = c.refused; *p; ++p) {
      EXPECT_EQ(accepts(static_cast<uint8_t>(*p)), 0) << c.type << " " << int{*p};
    }
    for (int16_t key = 128; key <= 255; ++key) EXPECT_EQ(accepts(key), 0) << c.type << " " << key;
  }
}

}  // namespace
}  // namespace corvana
