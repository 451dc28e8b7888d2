// The bytes a terminal receives from the programs, run in a pseudo-terminal
// under each kind of terminal the terminal tests use, measured by bench/bytes
// as bench/run measures them for the README: the installer's first screen,
// a character typed into every field of the installer and of the tour's
// fields chapter and into corvana-dialog's input box, and a move of the bar
// in corvana-dialog's menus of 10, 1,000 and 10,000 items. Bytes are not noisy, so each figure is
// pinned exactly: a change that sends more fails here, and one that sends less updates the table.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>

namespace {

constexpr std::array<const char*, 7> terms = {"xterm-256color", "tmux-256color", "screen", "linux",
                                              "vt100",          "vt220",         "rxvt"};

struct Figure {
  long bytes = -1, characters = 0;
};

// bench/bytes's figures for one TERM, by name.
std::map<std::string, Figure> measure(const std::string& term) {
  const std::string command =
      std::string("'") + CORVANA_BYTES + "' '" + CORVANA_BUILD + "' " + term;
  std::map<std::string, Figure> figures;
  FILE* out = popen(command.c_str(), "r");
  if (!out) return figures;
  char line[256];
  while (std::fgets(line, sizeof line, out)) {
    std::istringstream in(line);
    std::string measured_term, name;
    Figure f;
    if (in >> measured_term >> name >> f.bytes >> f.characters && measured_term == term)
      figures[name] = f;
  }
  pclose(out);
  return figures;
}

// Each figure under each TERM, in the order of `terms`.
struct Row {
  const char* figure;
  const char* fault;
  std::array<long, terms.size()> bytes;
};

constexpr Row rows[] = {
    {"first_screen",
     "a terminal whose clear takes its own colours sent every blank cell: 2,270 bytes on "
     "tmux-256color; padding sent as NULs where the description has xon: 354 on vt100",
     {127, 102, 101, 96, 72, 75, 102}},
    {"first_screen_c",
     "the same without UTF-8, where the terminal's line-drawing set is taken for frames and shades",
     {127, 108, 107, 99, 78, 78, 108}},
    {"drive",
     "the picture drawn again at the wait for the next key turned the style to the cell under the "
     "cursor and back: 33 bytes a character where one cell back and the character do",
     {19, 19, 19, 19, 19, 19, 19}},
    {"drive_shape",
     "the field's cursor shape sent again with every character, or where the "
     "terminal has no way to change it",
     {5, 5, 0, 0, 0, 0, 0}},
    {"directory",
     "a character typed over the same one (\\ over \\) moved the cursor by its address: 1.6 a "
     "character",
     {10, 10, 10, 10, 10, 10, 10}},
    {"name",
     "a space typed over a blank moved the cursor by its address",
     {10, 10, 10, 10, 10, 10, 10}},
    {"confirm",
     "the one-cell field's style turned and back at each character, after a long field",
     {19, 19, 19, 19, 19, 19, 19}},
    {"graphics",
     "the one-cell field's style turned and back at each character, asked last",
     {19, 19, 19, 19, 19, 19, 19}},
    {"integer", "a number field redrawn whole at each key", {4, 4, 4, 4, 4, 4, 4}},
    {"whole_amount",
     "a comma typed into an amount moved the digits after it",
     {9, 9, 9, 9, 9, 9, 9}},
    {"amount",
     "the sign and the point typed over themselves moved the cursor by its address: 2.4 a "
     "character",
     {10, 10, 10, 10, 10, 10, 10}},
    {"date_yy",
     "a date's separator typed over the one shown moved the cursor by its address",
     {8, 8, 8, 8, 8, 8, 8}},
    {"month_yy", "a month field shorter than the date it shows", {5, 5, 5, 5, 5, 5, 5}},
    {"date_yyyy",
     "the digits of a year typed over the same ones moved the cursor by its address",
     {10, 10, 10, 10, 10, 10, 10}},
    {"month_yyyy",
     "a month typed over the same digits moved the cursor by its address: 4 a character",
     {7, 7, 7, 7, 7, 7, 7}},
    {"dialog_input",
     "the input box's line drawn again from its start at each character inserted",
     {11, 11, 11, 11, 11, 11, 11}},
    {"dialog_move_10",
     "a move of the bar drew the whole list again rather than the two rows it changes",
     {855, 819, 819, 819, 675, 711, 819}},
    {"dialog_move_1000",
     "a move in a list of a thousand drew again what the move leaves as it was",
     {806, 770, 770, 770, 626, 662, 770}},
    {"dialog_move_10000",
     "a list of ten thousand drew rows out of view, or its scroll bar whole, at each move",
     {820, 784, 784, 784, 640, 676, 784}},
};

class TerminalBytes : public ::testing::TestWithParam<std::size_t> {};

TEST_P(TerminalBytes, EachFieldEchoesACharacterInAtMostTwoBytes) {
  const std::size_t column = GetParam();
  const std::string term = terms[column];
  if (std::system(("infocmp " + term + " >/dev/null 2>&1").c_str()) != 0)
    GTEST_SKIP() << "no description of TERM=" << term << " here: not measured";
  const std::map<std::string, Figure> figures = measure(term);
  ASSERT_FALSE(figures.empty()) << "bench/bytes measured nothing under " << term;
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.figure) + ": " + row.fault);
    const auto found = figures.find(row.figure);
    ASSERT_NE(found, figures.end());
    const Figure& f = found->second;
    EXPECT_EQ(f.bytes, row.bytes[column]);
    // A shape change is counted apart; every other field figure is held to its goal.
    const std::string name = row.figure;
    if (f.characters > 0 && !name.ends_with("_shape") && !name.starts_with("dialog_move")) {
      EXPECT_LE(f.bytes, 2 * f.characters);
    }
  }
  // The first screen at most twice what it is on a terminal whose clear keeps the colour set.
  EXPECT_LE(figures.at("first_screen").bytes, 2 * rows[0].bytes[0]);
  EXPECT_LE(figures.at("first_screen_c").bytes, 2 * rows[1].bytes[0]);
  // A key costs no more in a list of ten thousand than in one of ten.
  EXPECT_LE(figures.at("dialog_move_10000").bytes, figures.at("dialog_move_10").bytes);
}

INSTANTIATE_TEST_SUITE_P(, TerminalBytes, ::testing::Range<std::size_t>(0, terms.size()),
                         [](const auto& param) {
                           std::string name = terms[param.param];
                           for (char& c : name)
                             if (c == '-') c = '_';
                           return name;
                         });

}  // namespace
