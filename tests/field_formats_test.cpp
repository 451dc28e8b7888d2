// Number and date fields as the user meets them: the text each type shows,
// what typing stores, the range dialog and the date messages on the emulated
// screen; the calendar against one worked out independently here; and the
// tour's form run as a program.
#include <gtest/gtest.h>

#include <cfloat>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "case_names.h"
#include "console/console.h"
#include "field/field.h"
#include "json_reader.h"
#include "library_case.h"
#include "pc/key_notation.h"
#include "run_program.h"
#include "screen/screen_setup.h"
#include "screen/screen_state.h"

namespace corvana {
namespace {

// --- An independent calendar: days since 1 March of year 0, by eras of 400
// years (the proleptic Gregorian calendar, as civil date arithmetic does it).

struct civil {
  int year, month, day;
};

long days_from_civil(civil c) {
  const long y = c.year - (c.month <= 2);
  const long era = (y >= 0 ? y : y - 399) / 400;
  const long yoe = y - era * 400;
  const long doy = (153 * (c.month + (c.month > 2 ? -3 : 9)) + 2) / 5 + c.day - 1;
  const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe;
}

civil civil_from_days(long z) {
  const long era = (z >= 0 ? z : z - 146096) / 146097;
  const long doe = z - era * 146097;
  const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long mp = (5 * doy + 2) / 153;
  const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  return {static_cast<int>(yoe + era * 400 + (month <= 2)), month, day};
}

const long day_zero = days_from_civil({1800, 1, 1}) - 1;

// The field's day number of a date, by the independent calendar.
int32_t day_of(int year, int month, int day) {
  return static_cast<int32_t>(days_from_civil({year, month, day}) - day_zero);
}

TEST(Calendar, EveryDayFrom1800To9999GoesToItsDayNumberAndBack) {
  const int32_t last = day_of(9999, 12, 31);
  for (int32_t n = 1; n <= last; ++n) {
    const civil c = civil_from_days(day_zero + n);
    int16_t month = 0, day = 0, year = 0;
    day_number_to_date(n, &month, &day, &year);
    if (month != c.month || day != c.day || year != c.year) {
      FAIL() << "day " << n << " gave " << month << "/" << day << "/" << year;
    }
    const int32_t back = date_to_day_number(
        static_cast<int16_t>(c.month), static_cast<int16_t>(c.day), static_cast<int16_t>(c.year));
    if (back != n) FAIL() << c.month << "/" << c.day << "/" << c.year << " gave " << back;
  }
  for (int y = 1800; y <= 9999; ++y) {
    const bool leap = days_from_civil({y + 1, 1, 1}) - days_from_civil({y, 1, 1}) == 366;
    ASSERT_EQ(is_leap_year(static_cast<int16_t>(y)), leap) << y;
  }
}

TEST(Calendar, NamedDaysAndTheEndsOfTheRange) {
  EXPECT_EQ(date_to_day_number(12, 31, 1800), 365);
  EXPECT_EQ(date_to_day_number(1, 1, 1801), 366);
  EXPECT_EQ(date_to_day_number(2, 29, 1804), date_to_day_number(2, 28, 1804) + 1);
  EXPECT_EQ(date_to_day_number(3, 1, 1804), date_to_day_number(2, 29, 1804) + 1);

  struct Case {
    int32_t n;
    civil date;
  };
  const Case cases[] = {
      {0, {1800, 1, 31}},                          // before day 1: the day takes 31
      {INT32_MIN, {1800, 1, 31}},                  // far before: no overflow
      {day_of(9999, 12, 31) + 1, {9999, 12, 31}},  // past the last day: held at it
      {INT32_MAX, {9999, 12, 31}},                 // far past: no overflow
  };
  for (const Case& c : cases) {
    int16_t month = 0, day = 0, year = 0;
    EXPECT_EQ(day_number_to_date(c.n, &month, &day, &year), 1);
    EXPECT_EQ((civil{year, month, day}.year), c.date.year) << c.n;
    EXPECT_EQ(month, c.date.month) << c.n;
    EXPECT_EQ(day, c.date.day) << c.n;
  }
}

TEST(Calendar, RefusedDatesAndDaysThatRunOn) {
  struct Case {
    int16_t month, day, year;
    int32_t expected;
  };
  const Case cases[] = {
      {0, 1, 1900, -1},                       // month below 1
      {13, 1, 1900, -1},                      // month above 12
      {1, 0, 1900, -1},                       // day below 1
      {1, 32, 1900, -1},                      // day above 31
      {1, 1, 1799, -1},                       // before the calendar
      {1, 1, 10000, -1},                      // after it
      {2, 29, 1900, -1},                      // a century not divisible by 400
      {2, 29, 2100, -1},                      // the next such century
      {2, 29, 1989, -1},                      // an ordinary year
      {2, 29, 2000, day_of(2000, 2, 29)},     // a century divisible by 400
      {4, 31, 1988, day_of(1988, 5, 1)},      // past a 30-day month: the next month
      {2, 31, 1988, day_of(1988, 3, 2)},      // February 31 in a leap year runs on
      {INT16_MIN, INT16_MIN, INT16_MIN, -1},  // every part far out of range
  };
  for (const Case& c : cases) {
    EXPECT_EQ(date_to_day_number(c.month, c.day, c.year), c.expected)
        << c.month << "/" << c.day << "/" << c.year;
  }
}

TEST(NumberText, CommasDroppedForTheConversionAndGroupedForTheField) {
  struct Case {
    const char* typed;
    const char* shown;
    const char* converted;
  };
  const Case cases[] = {
      {"-1234567.50", "-1,234,567.50", "-1234567.50"},  // sign kept, point and two decimals
      {"12,34", "1,234", "1234"},                       // commas where the user typed them
      {"12345.5", "1,2345.5", "12345.5"},               // one decimal: grouped as if two
      {"+1234", "+1,234", "+1234"},                     // a plus sign kept
      {"123", "123", "123"},                            // three digits: no comma
      {"1234", "1,234", "1234"},                        // four: the first group of one
      {"1.5", "1.5", "1.5"},                            // fewer than three after the point
      {",,,", "", ""},                                  // nothing but commas
      {"", "", ""},                                     // empty
  };
  for (const Case& c : cases) {
    char text[field_text_bytes], conv[field_text_bytes];
    std::snprintf(text, sizeof text, "%s", c.typed);
    EXPECT_EQ(normalise_number_text(text, conv), 1);
    EXPECT_STREQ(text, c.shown) << c.typed;
    EXPECT_STREQ(conv, c.converted) << c.typed;
  }
}

TEST(NumberText, GroupingALongTextStaysInsideTheFieldsText) {
  struct Guarded {
    char text[field_text_bytes];
    char after[16];
  } g;
  std::memset(&g, 'x', sizeof g);
  std::memset(g.text, '9', field_text_bytes - 1);
  g.text[field_text_bytes - 1] = '\0';
  char conv[field_text_bytes];
  normalise_number_text(g.text, conv);
  EXPECT_EQ(std::strlen(g.text), static_cast<std::size_t>(field_text_bytes - 1));
  EXPECT_EQ(std::string(g.text, 4), "999,");
  EXPECT_EQ(std::string(g.after, sizeof g.after), std::string(sizeof g.after, 'x'));
  EXPECT_EQ(std::string(conv), std::string(field_text_bytes - 1, '9'));
}

TEST(DateText, PiecesSlashesAndTheCentury) {
  struct Case {
    const char* text;
    int16_t type, century;
    int16_t result;
    civil date;
  };
  const Case cases[] = {
      {"12/25/90", 6, 1900, 1, {1990, 12, 25}},   // two-digit year takes the century
      {"12/25/90", 8, 1900, 1, {90, 12, 25}},     // four-digit type: the year as typed
      {"3/4/5", 6, 1900, 1, {1905, 3, 4}},        // one digit takes the century too
      {"3/4/1995", 6, 1900, 1, {1995, 3, 4}},     // four digits: the year itself
      {"3/4/195", 6, 1900, 1, {195, 3, 4}},       // three digits: the year itself
      {"3/4/095", 6, 1900, 1, {95, 3, 4}},        // a leading zero is a digit typed
      {"3/1995", 7, 1900, 1, {1995, 3, 1}},       // the month type alike
      {"12/25", 8, 0, 0, {25, 12, 1}},            // one slash short: the rest is the year
      {"12", 8, 0, 0, {12, 1, 1}},                // no slash: all of it is the year
      {"1/2/3/4", 8, 0, 0, {1800, 1, 2}},         // a slash too many is a wrong format
      {"3/1990", 9, 0, 1, {1990, 3, 1}},          // a month type: day 1
      {"3/90", 7, 1800, 1, {1890, 3, 1}},         // the century of the value shown
      {"3/15/90", 7, 1900, 0, {3700, 3, 15}},     // month type with a day: wrong format
      {"3/15/1990", 9, 0, 0, {1800, 3, 15}},      // likewise with four digits
      {"1/1/67336", 8, 0, 1, {INT16_MAX, 1, 1}},  // a year beyond 16 bits does not wrap
      {"99999999999/1/1990", 8, 0, 1, {1990, INT16_MAX, 1}},  // nor a month
  };
  for (const Case& c : cases) {
    int16_t month = 0, day = 0, year = 0;
    EXPECT_EQ(split_date_text(c.text, c.type, &month, &day, &year, c.century), c.result) << c.text;
    EXPECT_EQ(month, c.date.month) << c.text;
    EXPECT_EQ(day, c.date.day) << c.text;
    EXPECT_EQ(year, c.date.year) << c.text;
  }
}

TEST(Formats, TheTextEachTypeShowsAndTheCentury) {
  struct Case {
    int16_t type;
    field_value value;
    const char* shown;
    int16_t century;
  };
  auto integer = [](int16_t v) {
    field_value f{};
    f.integer = v;
    return f;
  };
  auto number = [](double v) {
    field_value f{};
    f.number = v;
    return f;
  };
  auto day = [](int32_t v) {
    field_value f{};
    f.day = v;
    return f;
  };
  const Case cases[] = {
      {3, integer(5), "5  ", 0},                     // padded to three cells
      {3, integer(-32768), "-32768", 0},             // the lowest value in full
      {4, number(1234567), "1234567", 0},            // no separators until edited
      {4, number(2.5), "2", 0},                      // rounded to a whole number
      {5, number(-1234.5), "-1234.50", 0},           // two decimals
      {6, day(day_of(1905, 3, 4)), "3/4/5", 1900},   // no leading zeros
      {8, day(day_of(1905, 3, 4)), "3/4/1905", 0},   // four-digit year, no century
      {7, day(day_of(1990, 3, 15)), "3/90", 1900},   // month and two-digit year
      {9, day(day_of(1990, 3, 15)), "3/1990", 0},    // month and year
      {6, day(0), "1/31/0", 1800},                   // day 0 shows as 31 January 1800
      {8, day(0), "1/31/1800", 0},                   // likewise in four digits
      {6, day(day_of(1988, 5, 1)), "5/1/88", 1900},  // the day after 4/30/88
  };
  for (const Case& c : cases) {
    char text[field_text_bytes];
    int16_t century = -1;
    EXPECT_EQ(format_field_value(text, &c.value, c.type, 10, &century), 1);
    EXPECT_STREQ(text, c.shown);
    EXPECT_EQ(century, c.century) << c.shown;
  }
}

TEST(Formats, AValueTooLongForTheTextStaysInsideIt) {
  for (int16_t type : {4, 5}) {
    struct Guarded {
      char text[field_text_bytes];
      char after[16];
    } g;
    std::memset(&g, 'x', sizeof g);
    field_value v{};
    v.number = -DBL_MAX;
    int16_t century = 0;
    EXPECT_EQ(format_field_value(g.text, &v, type, 10, &century), 1);
    EXPECT_EQ(std::strlen(g.text), static_cast<std::size_t>(field_text_bytes - 1)) << type;
    EXPECT_EQ(std::string(g.text, 3), "-17") << type;
    EXPECT_EQ(std::string(g.after, sizeof g.after), std::string(sizeof g.after, 'x')) << type;
  }
}

// --- Fields on the emulated screen -----------------------------------------

constexpr int16_t field_row = 20, field_col = 10, field_width = 14;
constexpr uint8_t field_attr = 0x70;

std::string cells(const pc::Snapshot& s, int row, int col, int count) {
  std::string out;
  for (int c = col; c < col + count && c < 80; ++c)
    out += static_cast<char>(s.cells[static_cast<std::size_t>((row * 80 + c) * 2)]);
  return out;
}

std::string trimmed(std::string s) {
  s.erase(s.find_last_not_of(' ') + 1);
  s.erase(0, s.find_first_not_of(' '));
  return s;
}

// A field's cells as the test writes them: '>' stands for the arrow that
// marks text cut off right of the last cell, '<' for the one left of the
// first. No number or date text holds either.
std::string marked(std::string cells) {
  for (char& c : cells) {
    if (c == '>') c = '\x1A';
    if (c == '<') c = '\x1B';
  }
  return cells;
}

// The text lines of the "Error" dialog, read between its frame's sides from
// the row below the title down to the blank row over the button.
std::vector<std::string> dialog_lines(const pc::Snapshot& s, int title_row) {
  std::vector<std::string> lines;
  for (int row = title_row + 1; row < 24; ++row) {
    const std::string text = cells(s, row, 0, 80);
    const std::size_t left = text.find('\xB3'), right = text.rfind('\xB3');
    if (left == std::string::npos || right == left) break;
    const std::string inner = trimmed(text.substr(left + 1, right - left - 1));
    if (inner.rfind("\xDA", 0) == 0) break;  // the button's frame
    if (!inner.empty()) lines.push_back(inner);
  }
  return lines;
}

class Fields : public testing::LibraryCase {
 protected:
  // Letters over the whole screen, one per row, on a colour no field uses.
  static void paint_rows() {
    for (int16_t r = 0; r < 25; ++r) vid_write_run(r, 0, 80, static_cast<uint8_t>('a' + r), 0x1e);
  }

  int16_t edit(int16_t type, field_value* value, double min, double max,
               const std::string& notation) {
    start(notation, testing::paint_blank);
    if (HasFatalFailure()) return -1;
    return edit_field(field_row, field_col, field_width, type, field_attr, min, max, value);
  }

  std::string field_text() const {
    return trimmed(cells(pc::take_snapshot(*machine), field_row, field_col, 80 - field_col));
  }
  const pc::Snapshot& snap(std::size_t i) const { return front->snapshots.at(i); }
};

// A refusal is looked at while it waits (snapshot 0), answered with Enter,
// and the field is looked at again as it waits empty (snapshot 1) before Esc
// gives up.
const std::string answer_and_leave = "<snap><Enter><snap><Esc>";

struct NumberCase {
  const char* name;  // the fault the row guards, as the case's name
  int16_t type;
  double min, max, start;
  std::string keys;
  double stored;
  const char* shown;                 // the field afterwards; null: not looked at
  std::vector<std::string> refusal;  // the dialog's lines; empty: accepted
};

// The number that the first `count` digits of a whole value's text make.
double leading_digits(double value, std::size_t count) {
  char text[400];
  std::snprintf(text, sizeof text, "%.0f", value);
  return std::strtod(std::string(text, count).c_str(), nullptr);
}

std::ostream& operator<<(std::ostream& os, const NumberCase& c) {
  return os << "type " << c.type << " " << c.min << ".." << c.max << " from " << c.start << ": "
            << c.keys;
}

class NumberFields : public Fields, public ::testing::WithParamInterface<NumberCase> {};

TEST_P(NumberFields, StoreShowOrRefuseWhatIsTyped) {
  const NumberCase& c = GetParam();
  field_value value{};
  if (c.type == 3) {
    value.integer = static_cast<int16_t>(c.start);
  } else {
    value.number = c.start;
  }
  const bool refused = !c.refusal.empty();
  const int16_t key =
      edit(c.type, &value, c.min, c.max, c.keys + (refused ? answer_and_leave : ""));
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(key, refused ? key_esc : key_enter);
  EXPECT_EQ(c.type == 3 ? value.integer : value.number, c.stored);
  if (c.shown) {
    EXPECT_EQ(field_text(), c.shown);
  }
  if (!refused) return;
  ASSERT_EQ(front->snapshots.size(), 2u);
  EXPECT_EQ(cells(snap(0), 5, 37, 7), " Error ") << "the title in the top edge";
  EXPECT_EQ(dialog_lines(snap(0), 5), c.refusal);
  EXPECT_NE(cells(snap(0), 5 + 1 + static_cast<int>(c.refusal.size()) + 3, 0, 80).find("Okay"),
            std::string::npos);
  EXPECT_EQ(cells(snap(1), field_row, field_col, field_width), std::string(field_width, ' '))
      << "the refused field starts again empty";
  EXPECT_EQ(trimmed(cells(snap(1), 7, 0, 80)), "") << "the dialog is gone";
}

// The lines of the refusal of a number out of bounds: the bounds after the
// message's opening words, and what goes on to a second line.
std::vector<std::string> sorry(const std::string& bounds, const std::string& more = "") {
  std::vector<std::string> lines = {"Sorry, the number must be between " + bounds};
  if (!more.empty()) lines.push_back(more);
  return lines;
}

// 1e40 with two decimals, as the nearest double holds it.
const std::string e40 = "10000000000000000303786028427003666890752.00";

INSTANTIATE_TEST_SUITE_P(
    Typed, NumberFields,
    ::testing::Values(
        // Typing over "5  " converts the new digit; the blanks are ignored.
        NumberCase{"digit_over_blanks_converts", 3, 0, 100, 5, "7<Enter>", 7, "7", {}},
        // The bounds' whole parts: 1.9 lets 1 in.
        NumberCase{"bound_1_9_lets_1_in", 3, 1.9, 10.9, 5, "1<Enter>", 1, "1", {}},
        // 10.9 lets 10 in.
        NumberCase{"bound_10_9_lets_10_in", 3, 1.9, 10.9, 5, "10<Enter>", 10, "10", {}},
        // 11 is out; the message rounds the bounds.
        NumberCase{"above_whole_bound_refused", 3, 1.9, 10.9, 5, "11<Enter>", 5, "5",
                   sorry("2 and 11")},
        // Bounds beyond 16 bits still let the lowest value in.
        NumberCase{
            "wide_bounds_let_lowest_in", 3, -1e9, 1e9, 5, "-32768<Enter>", -32768, "-32768", {}},
        // A number beyond 16 bits is refused, naming the bounds the field can hold.
        NumberCase{"beyond_16_bits_refused", 3, -1e6, 1e6, 5, "40000<Enter>", 5, "5",
                   sorry("-32768 and 32767")},
        // 65541 must not wrap to 5 and pass.
        NumberCase{"no_wrap_at_65541", 3, 0, 100, 5, "65541<Enter>", 5, "5", sorry("0 and 100")},
        // Nor 2^32 + 5.
        NumberCase{"no_wrap_at_2_to_32", 3, 0, 100, 5, "4294967301<Enter>", 5, "5",
                   sorry("0 and 100")},
        // The field shows the separators only once the value is accepted.
        NumberCase{
            "separators_once_accepted", 4, 0, 1e7, 1234567, "<Enter>", 1234567, "1,234,567", {}},
        // Commas where the user typed them are dropped, then put where they belong.
        NumberCase{"typed_commas_regrouped", 4, 0, 1e7, 0, "12,34<Enter>", 1234, "1,234", {}},
        // A whole-number field names whole bounds.
        NumberCase{"whole_field_names_whole_bounds", 4, 0, 100, 0, "101<Enter>", 0, "0",
                   sorry("0 and 100")},
        // Typed over "0.00": sign, groups and decimals.
        NumberCase{"amount_sign_groups_decimals",
                   5,
                   -1e7,
                   1e7,
                   0,
                   "-1234567.50<Enter>",
                   -1234567.5,
                   "-1,234,567.50",
                   {}},
        // One decimal: the commas fall as if there were two.
        NumberCase{
            "one_decimal_grouped_as_two", 5, 0, 1e5, 0, "12345.5<Enter>", 12345.5, "1,2345.5", {}},
        // An amount field names bounds with two decimals.
        NumberCase{"amount_names_two_decimals", 5, 0, 100, 0, "200.00<Enter>", 0, "0.00",
                   sorry("0.00 and 100.00")},
        // Bounds too wide for one line: the message goes on over two, and
        // the field is refused all the same.
        NumberCase{"wide_bounds_message_on_two_lines", 5, 0, 1e40, 0, "-1<Enter>", 0, "0.00",
                   sorry("0.00 and", e40)},
        // A value longer than the editor holds, left as shown, keeps its value.
        NumberCase{"overlong_value_kept_as_shown", 4, 0, 1e100, 1e90, "<Enter>", 1e90, nullptr, {}},
        // Shortened by the user, it is the number typed.
        NumberCase{"overlong_value_shortened",
                   4,
                   0,
                   1e100,
                   1e90,
                   "<End><BS><Enter>",
                   leading_digits(1e90, 78),
                   nullptr,
                   {}}),
    testing::row_name);

TEST_F(Fields, TheLargestBoundsAreShownWholeOnTheScreen) {
  field_value value{};
  value.number = -DBL_MAX;
  EXPECT_EQ(edit(5, &value, -DBL_MAX, -1e300, "1<Enter>" + answer_and_leave), key_esc);
  EXPECT_EQ(value.number, -DBL_MAX) << "refused";
  ASSERT_EQ(front->snapshots.size(), 2u);
  // The dialog moves up to keep its lines on the screen: find its title.
  int title_row = -1;
  for (int row = 0; row < 25 && title_row < 0; ++row) {
    if (cells(snap(0), row, 0, 80).find(" Error ") != std::string::npos) title_row = row;
  }
  ASSERT_GE(title_row, 0);
  std::string shown;
  for (const std::string& line : dialog_lines(snap(0), title_row)) shown += line;
  char message[800];
  std::snprintf(message, sizeof message, "Sorry, the number must be between %.2f and %.2f",
                -DBL_MAX, -1e300);
  std::string expected = message;
  std::erase(expected, ' ');
  std::erase(shown, ' ');
  EXPECT_EQ(shown, expected);
  EXPECT_NE(cells(snap(0), 24, 0, 80).find("\xC0"), std::string::npos) << "bottom edge on row 24";
}

struct BoundCase {
  const char* name;  // the fault the row guards, as the case's name
  int16_t type, width;
  field_value value;
  std::string keys;     // with one <snap> while the field is edited
  const char* editing;  // the field's cells at the snapshot
  const char* shown;    // the field's cells afterwards
};

std::ostream& operator<<(std::ostream& os, const BoundCase& c) {
  return os << "type " << c.type << " width " << c.width << ": " << c.keys;
}

class FieldBounds : public Fields, public ::testing::WithParamInterface<BoundCase> {};

TEST_P(FieldBounds, NoTextOrBlankIsWrittenPastTheField) {
  const BoundCase& c = GetParam();
  start(c.keys, paint_rows);
  ASSERT_FALSE(HasFatalFailure());
  field_value value = c.value;
  edit_field(field_row, field_col, c.width, c.type, field_attr, -DBL_MAX, DBL_MAX, &value);
  ASSERT_EQ(front->snapshots.size(), 1u);
  EXPECT_LE(snap(0).col, field_col + c.width) << "the cursor stays by the field";
  const pc::Snapshot after = pc::take_snapshot(*machine);
  for (const pc::Snapshot* s : {&snap(0), &after}) {
    const bool editing = s == &snap(0);
    EXPECT_EQ(cells(*s, field_row, field_col, c.width), marked(editing ? c.editing : c.shown));
    for (int r = 0; r < 25; ++r) {
      for (int col = 0; col < 80; ++col) {
        const auto cell = static_cast<std::size_t>((r * 80 + col) * 2);
        const bool in_field = r == field_row && col >= field_col && col < field_col + c.width;
        const int want_attr = in_field ? field_attr : 0x1e;
        EXPECT_EQ(s->cells[cell + 1], want_attr) << r << "," << col << (editing ? " editing" : "");
        if (!in_field) {
          EXPECT_EQ(s->cells[cell], 'a' + r) << r << "," << col;
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Values, FieldBounds,
    ::testing::Values(
        // An amount's grouped text must not run on over the rest of the row and the next.
        BoundCase{"grouped_amount_stays_in_field",
                  4,
                  12,
                  {.number = 1e90},
                  "<snap><Enter>",
                  "99999999999>",
                  "99999999999>"},
        // A deletion in a text longer than the field must not blank a cell past it, and the
        // cursor at the end of a text longer than the editor holds must stay in the field.
        BoundCase{"deletion_blanks_nothing_past_field",
                  4,
                  12,
                  {.number = 1e90},
                  "<End><snap><BS><Enter>",
                  "<7554373792>",
                  "99999999999>"},
        // Esc must draw the kept value within the field too.
        BoundCase{"esc_draws_within_field",
                  5,
                  12,
                  {.number = -DBL_MAX},
                  "<snap><Esc>",
                  "-1797693134>",
                  "-1797693134>"},
        // A date must keep to a field narrower than its text.
        BoundCase{"date_keeps_to_narrow_field",
                  8,
                  5,
                  {.day = day_of(1990, 12, 25)},
                  "<snap><Enter>",
                  "12/2>",
                  "12/2>"},
        // So must an integer.
        BoundCase{"integer_keeps_to_narrow_field",
                  3,
                  2,
                  {.integer = -32768},
                  "<snap><Enter>",
                  "->",
                  "->"}),
    testing::row_name);

// What a field shows at one moment of its editing: its cells, and the
// cursor's column from the field's first cell (the width: just right of it).
struct View {
  const char* cells;
  int cursor;
};

struct CutCase {
  const char* name;  // the fault the row guards, as the case's name
  int16_t type, width;
  field_value value;
  std::string keys;         // ending in Enter or Esc, with a <snap> for each view
  std::vector<View> views;  // while the field is edited
  const char* shown;        // the field's cells afterwards
  field_value kept;
};

std::ostream& operator<<(std::ostream& os, const CutCase& c) {
  return os << "type " << c.type << " width " << c.width << ": " << c.keys;
}

class CutFields : public Fields, public ::testing::WithParamInterface<CutCase> {};

TEST_P(CutFields, ShowWhereTheTextIsCutAndChangeItWhereTheScreenShows) {
  const CutCase& c = GetParam();
  start(c.keys, testing::paint_blank);
  ASSERT_FALSE(HasFatalFailure());
  field_value value = c.value;
  edit_field(field_row, field_col, c.width, c.type, field_attr, -1e9, 1e9, &value);
  ASSERT_EQ(front->snapshots.size(), c.views.size());
  for (std::size_t i = 0; i < c.views.size(); ++i) {
    EXPECT_EQ(cells(snap(i), field_row, field_col, c.width), marked(c.views[i].cells)) << i;
    EXPECT_EQ(snap(i).col - field_col, c.views[i].cursor) << i;
  }
  EXPECT_EQ(cells(pc::take_snapshot(*machine), field_row, field_col, c.width), marked(c.shown));
  if (c.type == 3) {
    EXPECT_EQ(value.integer, c.kept.integer);
  } else if (c.type <= 5) {
    EXPECT_EQ(value.number, c.kept.number);
  } else {
    EXPECT_EQ(value.day, c.kept.day);
  }
}

const field_value amount_1234567 = {.number = 1234567};
const field_value new_year_eve_1999 = {.day = day_of(1999, 12, 31)};

INSTANTIATE_TEST_SUITE_P(
    Values, CutFields,
    ::testing::Values(
        // A number too long for its field must not pass for its first digits, before or
        // after Enter (it showed 12345, then 1,234).
        CutCase{"long_number_not_its_first_digits",
                4,
                5,
                amount_1234567,
                "<snap><Enter>",
                {{"1234>", 0}},
                "1234>",
                amount_1234567},
        // Typed at the end, a digit must go where the screen shows it (12349 was shown,
        // 1234967 stored).
        CutCase{"digit_typed_at_end_goes_where_shown",
                4,
                5,
                amount_1234567,
                "<End><snap>9<snap><Enter>",
                {{"<4567", 5}, {"<4569", 5}},
                "1234>",
                {.number = 1234569}},
        // Typed in the middle of a scrolled text, likewise; the cursor keeps off the mark.
        CutCase{"digit_typed_in_scrolled_middle",
                4,
                5,
                amount_1234567,
                "<End><Left><Left><Left><Left><snap>0<snap><Enter>",
                {{"<4567", 1}, {"<0567", 2}},
                "1230>",
                {.number = 1230567}},
        // Home must bring the text's start back.
        CutCase{"home_brings_start_back",
                4,
                5,
                amount_1234567,
                "<End><Home><snap><Esc>",
                {{"1234>", 0}},
                "1234>",
                amount_1234567},
        // A deletion at either end must show the text as it is now.
        CutCase{"deletion_at_either_end_redrawn",
                4,
                5,
                amount_1234567,
                "<End><BS><snap><Home><Del><snap><Enter>",
                {{"<3456", 5}, {"23456", 0}},
                "23456",
                {.number = 23456}},
        // The grouped text in a field just wide enough for it.
        CutCase{"grouped_text_just_fits",
                4,
                9,
                amount_1234567,
                "<Enter>",
                {},
                "1,234,567",
                amount_1234567},
        // A field too narrow for the commas must show the number without them, not cut.
        CutCase{"too_narrow_for_commas_number",
                4,
                7,
                amount_1234567,
                "<Enter>",
                {},
                "1234567",
                amount_1234567},
        CutCase{"too_narrow_for_commas_amount",
                5,
                8,
                {.number = -1234.5},
                "<Enter>",
                {},
                "-1234.50",
                {.number = -1234.5}},
        // Too narrow for either: marked as cut.
        CutCase{"too_narrow_for_either_marked",
                5,
                6,
                {.number = -1234.5},
                "<snap><Enter>",
                {{"-1234>", 0}},
                "-1234>",
                {.number = -1234.5}},
        // A date typed at its end must not turn 1999 into 1910 (12/31/10 was shown, and
        // "Invalid Date" said).
        CutCase{"date_typed_at_end_keeps_year",
                8,
                8,
                new_year_eve_1999,
                "<snap><End><snap>0<snap><Enter>",
                {{"12/31/1>", 0}, {"<31/1999", 8}, {"<31/1990", 8}},
                "12/31/1>",
                {.day = day_of(1990, 12, 31)}},
        // A two-digit year typed over where it shows.
        CutCase{"two_digit_year_typed_where_shown",
                6,
                5,
                new_year_eve_1999,
                "<snap><End><Left><snap>8<snap><Enter>",
                {{"12/3>", 0}, {"<1/99", 4}, {"<1/98", 5}},
                "12/3>",
                {.day = day_of(1998, 12, 31)}},
        // The month types alike, and Esc shows the kept value marked.
        CutCase{"month_two_digit_year_esc_marked",
                7,
                3,
                new_year_eve_1999,
                "<snap><End><snap><Enter>",
                {{"12>", 0}, {"<99", 3}},
                "12>",
                {.day = day_of(1999, 12, 1)}},
        CutCase{"month_four_digit_year_esc_marked",
                9,
                5,
                new_year_eve_1999,
                "<snap>1<snap><Esc>",
                {{"12/1>", 0}, {"12/1>", 1}},
                "12/1>",
                new_year_eve_1999},
        // In a field too narrow to keep the cursor off the marks, the cursor's cell shows
        // its own character.
        CutCase{"cursor_cell_shows_own_character",
                3,
                2,
                {.integer = -32768},
                "<snap><Right><snap><End><snap><Enter>",
                {{"->", 0}, {"-3", 1}, {"<8", 2}},
                "->",
                {.integer = -32768}},
        // Blanks that pad an integer must not make it longer than a narrow field.
        CutCase{"padded_integer_keeps_to_field",
                3,
                2,
                {.integer = 5},
                "<snap><End><snap>7<Enter>",
                {{"5 ", 0}, {"5 ", 2}},
                "57",
                {.integer = 57}},
        CutCase{"integer_in_one_cell",
                3,
                1,
                {.integer = 5},
                "<snap><Enter>",
                {{"5", 0}},
                "5",
                {.integer = 5}}),
    testing::row_name);

struct ClosedScreenCase {
  const char* name;    // the fault the row guards, as the case's name
  bool opened_before;  // the screen was opened and closed again
  int16_t type;
};

std::ostream& operator<<(std::ostream& os, const ClosedScreenCase& c) {
  return os << "type " << c.type
            << (c.opened_before ? " after close_screen" : " before open_screen");
}

class WithoutScreen : public Fields, public ::testing::WithParamInterface<ClosedScreenCase> {
 protected:
  // The machine with the screen as the case has it, painted over, the
  // cursor underlined.
  void start_without_screen(const std::string& keys) {
    if (GetParam().opened_before) {
      start(keys);
      close_screen();
    } else {
      boot_library(keys);
    }
    paint_rows();
    cursor_underline();
  }
};

class NumberFieldWithoutScreen : public WithoutScreen {};

TEST_P(NumberFieldWithoutScreen, IsRefusedAndDrawsAndReadsNothing) {
  const ClosedScreenCase& c = GetParam();
  start_without_screen("1/1/1<Enter><Esc>");
  ASSERT_FALSE(HasFatalFailure());
  const pc::Snapshot before = pc::take_snapshot(*machine);
  field_value value{};
  value.day = 77;
  const field_value kept = value;
  EXPECT_EQ(edit_field(field_row, field_col, field_width, c.type, field_attr, 0, 0, &value), 0);
  EXPECT_EQ(std::memcmp(&value, &kept, sizeof value), 0);
  EXPECT_EQ(pc::take_snapshot(*machine).cells, before.cells);
  EXPECT_EQ(front->keys_left(), 7u);
  EXPECT_EQ(get_cursor_kind(), 1);
  EXPECT_TRUE(machine->tones.empty());
}

class TextFieldWithoutScreen : public WithoutScreen {};

TEST_P(TextFieldWithoutScreen, EditsAsWithTheScreen) {
  const ClosedScreenCase& c = GetParam();
  start_without_screen("xy<snap><Tab>");
  ASSERT_FALSE(HasFatalFailure());
  char text[20] = "abc";
  field_value value{};
  value.text = text;
  EXPECT_EQ(edit_field(field_row, field_col, 5, c.type, field_attr, 0, 0, &value), key_tab);
  EXPECT_STREQ(text, "xyc");
  ASSERT_EQ(front->snapshots.size(), 1u);
  EXPECT_EQ(cells(snap(0), field_row, field_col, 6), "xyc  u") << "typed, in the field's cells";
  EXPECT_EQ(snap(0).col, field_col + 2);
  const pc::Snapshot after = pc::take_snapshot(*machine);
  EXPECT_EQ(cells(after, field_row, field_col, 5), "xyc  ");
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(after.cells[static_cast<std::size_t>((field_row * 80 + field_col + i) * 2 + 1)],
              field_attr);
  EXPECT_EQ(get_cursor_kind(), 1);
}

INSTANTIATE_TEST_SUITE_P(Screens, TextFieldWithoutScreen,
                         ::testing::Values(
                             // A text field opens no window: it must work before the screen
                             // is opened (it returned 0 and drew nothing),
                             ClosedScreenCase{"text_before_open_screen", false, 1},
                             // and after it is closed, the path type too.
                             ClosedScreenCase{"path_after_close_screen", true, 2}),
                         testing::row_name);

INSTANTIATE_TEST_SUITE_P(Screens, NumberFieldWithoutScreen,
                         ::testing::Values(
                             // A date field, whose refusal opens a message, must not run
                             // after the screen is closed,
                             ClosedScreenCase{"date_after_close_screen", true, 8},
                             // nor a number field before the screen is opened.
                             ClosedScreenCase{"number_before_open_screen", false, 4}),
                         testing::row_name);

struct DateCase {
  const char* name;  // the fault the row guards, as the case's name
  int16_t type;
  int32_t start;
  std::string keys;
  int32_t stored;
  const char* shown;    // the field afterwards: after a refusal, the value kept
  const char* refusal;  // the message box's text; null: accepted
};

std::ostream& operator<<(std::ostream& os, const DateCase& c) {
  return os << "type " << c.type << " from day " << c.start << ": " << c.keys;
}

// Del empties the field's text before typing, whatever it held.
const std::string cleared = "<Del><Del><Del><Del><Del><Del><Del><Del><Del><Del>";

class DateFields : public Fields, public ::testing::WithParamInterface<DateCase> {};

TEST_P(DateFields, StoreOrRefuseWhatIsTyped) {
  const DateCase& c = GetParam();
  field_value value{};
  value.day = c.start;
  const std::string keys = c.keys + (c.refusal ? answer_and_leave : "");
  EXPECT_EQ(edit(c.type, &value, 0, 0, keys), c.refusal ? key_esc : key_enter);
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(value.day, c.stored);
  EXPECT_EQ(field_text(), c.shown);
  if (!c.refusal) return;
  ASSERT_EQ(front->snapshots.size(), 2u);
  // The box at row 5, column 35: a frame of three rows, two blanks each side.
  EXPECT_EQ(cells(snap(0), 5, 32, 18), std::string("\xB3  ") + c.refusal + "  \xB3");
  EXPECT_EQ(snap(0).cells[(5 * 80 + 35) * 2 + 1], attr_palette[35]);
  EXPECT_EQ(cells(snap(1), 5, 0, 80), std::string(80, ' ')) << "the box is gone";
  EXPECT_EQ(cells(snap(1), field_row, field_col, field_width), std::string(field_width, ' '));
}

const int32_t new_year_1990 = day_of(1990, 1, 1);

INSTANTIATE_TEST_SUITE_P(
    Typed, DateFields,
    ::testing::Values(
        // A two-digit year takes the century of the value shown.
        DateCase{"two_digit_year_takes_shown_century", 6, new_year_1990,
                 cleared + "12/25/90<Enter>", day_of(1990, 12, 25), "12/25/90", nullptr},
        // The century of day 0 is 1800.
        DateCase{"day_0_century_is_1800", 6, 0, cleared + "3/4/90<Enter>", day_of(1890, 3, 4),
                 "3/4/90", nullptr},
        // 1988 is a leap year.
        DateCase{"leap_day_1988", 6, day_of(1988, 1, 1), cleared + "2/29/88<Enter>",
                 day_of(1988, 2, 29), "2/29/88", nullptr},
        // 1989 is not; Esc then shows the date kept.
        DateCase{"no_leap_day_1989", 6, day_of(1989, 1, 1), cleared + "2/29/89<Enter>",
                 day_of(1989, 1, 1), "1/1/89", "Invalid Date"},
        // April 31 runs on into May.
        DateCase{"april_31_runs_into_may", 6, day_of(1988, 1, 1), cleared + "4/31/88<Enter>",
                 day_of(1988, 5, 1), "4/31/88", nullptr},
        // A four-digit year in a two-digit-year field is the year itself.
        DateCase{"four_digit_year_as_is", 6, new_year_1990, cleared + "3/4/1995<Enter>",
                 day_of(1995, 3, 4), "3/4/1995", nullptr},
        // So is a three-digit one, which lies before the calendar.
        DateCase{"three_digit_year_refused", 6, new_year_1990, cleared + "3/4/199<Enter>",
                 new_year_1990, "1/1/90", "Invalid Date"},
        // A month field likewise takes a four-digit year as it is.
        DateCase{"month_field_four_digit_year", 7, day_of(1890, 1, 1), cleared + "3/1995<Enter>",
                 day_of(1995, 3, 1), "3/1995", nullptr},
        // A four-digit-year field takes 90 as the year 90.
        DateCase{"year_90_is_year_90", 8, new_year_1990, cleared + "12/25/90<Enter>", new_year_1990,
                 "1/1/1990", "Invalid Date"},
        // Too few slashes.
        DateCase{"too_few_slashes", 8, new_year_1990, cleared + "12<Enter>", new_year_1990,
                 "1/1/1990", "Wrong format"},
        // Too many in a day field must not leave the year at 1800.
        DateCase{"too_many_slashes", 8, new_year_1990, cleared + "1/2/3/4<Enter>", new_year_1990,
                 "1/1/1990", "Wrong format"},
        // Nor in a two-digit-year day field.
        DateCase{"too_many_slashes_two_digit_year", 6, new_year_1990, cleared + "1/2/3/4<Enter>",
                 new_year_1990, "1/1/90", "Wrong format"},
        // A month typed with a day must not be read as a month of 1800 plus the century.
        DateCase{"day_in_month_field", 7, new_year_1990, cleared + "3/15/90<Enter>", new_year_1990,
                 "1/90", "Wrong format"},
        // Nor as a month of 1800 in a four-digit-year month field.
        DateCase{"day_in_long_month_field", 9, new_year_1990, cleared + "3/15/1990<Enter>",
                 new_year_1990, "1/1990", "Wrong format"},
        // An empty day.
        DateCase{"empty_day", 8, new_year_1990, cleared + "3//1990<Enter>", new_year_1990,
                 "1/1/1990", "Invalid Date"},
        // 67336 is 1800 in 16-bit arithmetic: it must not pass as 1800.
        DateCase{"year_67336_is_not_1800", 8, new_year_1990, cleared + "1/1/67336<Enter>",
                 new_year_1990, "1/1/1990", "Invalid Date"},
        // A month field stores the first of the month typed.
        DateCase{"month_field_stores_first", 9, day_of(2000, 1, 1), cleared + "3/1990<Enter>",
                 day_of(1990, 3, 1), "3/1990", nullptr},
        // Left as shown, a month field's 15th becomes the first.
        DateCase{"shown_15th_becomes_first", 7, day_of(1990, 3, 15), "<Enter>", day_of(1990, 3, 1),
                 "3/90", nullptr}),
    testing::row_name);

// --- The tour's form, run as a program -------------------------------------

namespace fs = std::filesystem;

// One screen of the tour's dump: 25 rows of glyphs as UTF-8 text.
using Screen = std::vector<std::string>;

struct TourRun {
  int status = -1;
  std::vector<Screen> snaps;
};

TourRun run_tour(const fs::path& drive, const std::string& keys) {
  const fs::path dump = drive / "dump.json";
  TourRun run;
  run.status = testing::run_program(
      {CORVANA_TOUR, "--drive", "C=" + drive.string(), "--keys", keys, "--dump", dump.string()});
  run.snaps = testing::dump_screens(testing::read_json(testing::read_file(dump)), "screen");
  if (!run.snaps.empty()) run.snaps.erase(run.snaps.begin());
  return run;
}

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

constexpr char form_caption[] = "Fields: Tab and Shift-Tab move between the fields";

// The glyphs of columns col .. col + count - 1 of a dump row, blanks trimmed.
std::string glyphs(const std::string& row, int col, int count) {
  std::string out;
  int at = -1;
  for (char c : row) {
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++at;  // a glyph's first byte
    if (at >= col && at < col + count) out += c;
  }
  return trimmed(out);
}
// The form's rows: types 3 to 9 on every second row from row 7; the field
// from column 44, 12 wide, and the value as stored from column 57.
int form_row(int type) { return 7 + 2 * (type - 3); }
std::string form_field(const Screen& s, int type) { return glyphs(s.at(form_row(type)), 44, 12); }
std::string form_stored(const Screen& s, int type) { return glyphs(s.at(form_row(type)), 57, 21); }

class TourForm : public ::testing::Test {
 protected:
  testing::TempDir drive;
  // The tour starts at its chapter menu: the fields chapter is its fourth
  // line. Esc in the form goes back to the menu, and Esc there ends the tour.
  const std::string to_form = "4<Enter>", leave = "<Esc><Esc>";
};

TEST_F(TourForm, ShowsSeparatorsCenturiesAndStoredValues) {
  const std::string del8 = repeat("<Del>", 8);
  TourRun run = run_tour(drive.path(), to_form +
                                           "<snap>"                   // 0: as the form opens
                                           "<Tab><Tab><snap>"         // 1: the amount grouped
                                           "<S-Tab><snap>"            // 2: back in it
                                           "<Tab><Tab>12/25/90<Tab>"  // in the 1900s: 1990
                                           "<Tab>" +                  // the month: its first
                                           del8 +
                                           "2/29/2000<Tab><snap>" + leave);  // 3
  EXPECT_EQ(run.status, 0);
  ASSERT_EQ(run.snaps.size(), 4u);
  const Screen& opened = run.snaps[0];
  EXPECT_NE(opened.at(24).find(form_caption), std::string::npos) << opened.at(24);
  const char* const shown[] = {"5", "1234567", "-1234.50", "3/4/5", "3/90", "3/4/1905", "1/2000"};
  for (int type = 3; type <= 9; ++type) EXPECT_EQ(form_field(opened, type), shown[type - 3]);
  EXPECT_EQ(form_stored(opened, 4), "1234567");
  EXPECT_EQ(form_stored(opened, 5), "-1234.5");
  EXPECT_EQ(form_stored(opened, 6), std::to_string(day_of(1905, 3, 4)) + " (3/4/1905)");
  EXPECT_EQ(form_stored(opened, 7), std::to_string(day_of(1990, 3, 15)) + " (3/15/1990)");
  EXPECT_EQ(form_field(run.snaps[1], 4), "1,234,567") << "grouped once accepted";
  EXPECT_EQ(form_field(run.snaps[2], 4), "1234567") << "edited again from the value's own text";
  const Screen& last = run.snaps[3];
  EXPECT_EQ(form_stored(last, 6), std::to_string(day_of(1990, 12, 25)) + " (12/25/1990)");
  EXPECT_EQ(form_stored(last, 7), std::to_string(day_of(1990, 3, 1)) + " (3/1/1990)");
  EXPECT_EQ(form_stored(last, 8), std::to_string(day_of(2000, 2, 29)) + " (2/29/2000)");
}

TEST_F(TourForm, RefusalsAndTheirMessages) {
  const std::string del8 = repeat("<Del>", 8);
  TourRun run = run_tour(drive.path(), to_form +
                                           "600<Enter><snap><Enter><snap>"   // 0, 1: out of range
                                           "42<Tab><Tab>"                    // then accepted
                                           "-100000.00<Enter><snap><Enter>"  // 2: amount range
                                           "<Tab>" +                         // empty: 0 passes
                                           del8 +
                                           "12<Enter><snap><Enter>"       // 3: too few slashes
                                           "2/29/89<Enter><snap><Enter>"  // 4: not a leap year
                                           "<snap>" +
                                           leave);  // 5
  EXPECT_EQ(run.status, 0);
  ASSERT_EQ(run.snaps.size(), 6u);
  auto on_screen = [&](std::size_t i, const std::string& what) {
    for (const std::string& row : run.snaps[i])
      if (row.find(what) != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(on_screen(0, "\u2502 Sorry, the number must be between -500 and 500 \u2502"));
  EXPECT_TRUE(on_screen(0, "\u2500 Error \u2500"));
  EXPECT_EQ(form_field(run.snaps[1], 3), "") << "the refused field starts again empty";
  EXPECT_TRUE(on_screen(2, "Sorry, the number must be between -99999.99 and 99999.99 "));
  EXPECT_TRUE(on_screen(3, "\u2502  Wrong format  \u2502"));
  EXPECT_TRUE(on_screen(4, "\u2502  Invalid Date  \u2502"));
  const Screen& last = run.snaps[5];
  EXPECT_EQ(form_stored(last, 3), "42");
  EXPECT_EQ(form_stored(last, 5), "0");
  EXPECT_EQ(form_stored(last, 6), std::to_string(day_of(1905, 3, 4)) + " (3/4/1905)")
      << "refused dates store nothing";
}

}  // namespace
}  // namespace corvana
