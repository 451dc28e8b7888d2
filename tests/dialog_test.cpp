// The button dialog and the message box on the emulated screen: where every
// piece stands, which keys choose what, the tones, the highlight and its
// pause on the emulated clock, and what the screen and cursor are afterwards.
#include "dialog/dialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "console/console.h"
#include "library_case.h"
#include "screen/screen_setup.h"
#include "screen/screen_state.h"
#include "window/window.h"

namespace corvana::testing {
namespace {

using Tones = std::vector<std::pair<int, int>>;

// The speaker's pitch for a tone asked at `hz`: the timer divides its clock
// by the divisor worked out from the larger numerator.
constexpr int sounded(int hz) {
  int divisor = 1331000 / hz;
  return (1193182 + divisor / 2) / divisor;
}
const Tones reject = {{sounded(1250), 40}, {sounded(850), 40}};
const Tones reject_twice = {reject[0], reject[1], reject[0], reject[1]};

// The headless front end that also keeps each screen that was on view while
// emulated time passed, and for how long.
class Clock : public pc::HeadlessFrontEnd {
 public:
  using HeadlessFrontEnd::HeadlessFrontEnd;
  struct Held {
    pc::Snapshot screen;
    uint64_t us = 0;
  };
  std::vector<Held> held;
  void pass_time(uint64_t us) override {
    if (pc::has_machine()) {
      pc::Snapshot s = pc::take_snapshot(pc::machine());
      if (held.empty() || held.back().screen.cells != s.cells) held.push_back({s, 0});
      held.back().us += us;
    }
    HeadlessFrontEnd::pass_time(us);
  }
};

uint8_t ch_of(const pc::Snapshot& s, int r, int c) {
  return s.cells[static_cast<std::size_t>((r * 80 + c) * 2)];
}
uint8_t attr_of(const pc::Snapshot& s, int r, int c) {
  return s.cells[static_cast<std::size_t>((r * 80 + c) * 2 + 1)];
}
std::string text_of(const pc::Snapshot& s, int r, int c, int len) {
  std::string t;
  for (int i = 0; i < len; ++i) t += static_cast<char>(ch_of(s, r, c + i));
  return t;
}

// A dialog as a caller fills it.
struct Dialog {
  std::vector<std::string> labels;
  std::vector<std::string> lines;
  const char* title = "";
  int16_t top = 5, selected = 1, allow_esc = 1, kind = 0;
  uint8_t attr = 0x1F;
};

class Dialogs : public LibraryCase {
 protected:
  // A machine whose key script is `notation`, with the library started for
  // display type `type` (0: dialogs keep the covered area in memory; 1: they
  // use the next display page), every function key enabled, help index 7,
  // the thick cursor at (20, 5) and a pattern on the screen.
  void start(const std::string& notation, int16_t type = 0) {
    auto own = std::make_unique<Clock>(keys_of(notation));
    clock = own.get();
    LibraryCase::start(std::move(own));
    display_type = type;
    choose_palette();
    set_all_fkeys(1);
    help_index = 7;
    for (int16_t r = 0; r < 25; ++r) {
      vid_write_run(r, 0, 80, static_cast<uint8_t>('a' + r % 26), static_cast<uint8_t>(0x20 + r));
    }
    vid_set_cursor(20, 5);
    set_cursor_kind(2);
    before = pc::take_snapshot(*machine);
  }

  int16_t show(const Dialog& d) {
    char labels[8][dialog_label_bytes] = {};
    char lines[20][dialog_line_bytes] = {};
    for (std::size_t i = 0; i < d.labels.size(); ++i)
      std::snprintf(labels[i], dialog_label_bytes, "%s", d.labels[i].c_str());
    // A line longer than its slot fills it with no NUL, as a caller's copy
    // cut at the slot's end does.
    for (std::size_t i = 0; i < d.lines.size(); ++i)
      std::memcpy(lines[i], d.lines[i].c_str(),
                  std::min(d.lines[i].size() + 1, std::size_t{dialog_line_bytes}));
    return button_dialog(d.top, static_cast<int16_t>(d.labels.size()),
                         static_cast<int16_t>(d.lines.size()), labels, lines, d.selected, d.attr,
                         d.allow_esc, d.kind, d.title);
  }

  Tones tones() const {
    Tones out;
    for (const pc::Tone& t : machine->tones) out.emplace_back(t.hz, t.ms);
    return out;
  }
  const pc::Snapshot& snap(std::size_t i) const { return front->snapshots.at(i); }
  // The held screen in which (r, c) had attribute a, or null.
  const Clock::Held* held_with(int r, int c, uint8_t a) const {
    for (const Clock::Held& h : clock->held) {
      if (attr_of(h.screen, r, c) == a) return &h;
    }
    return nullptr;
  }
  // Every cell as it was before the dialog, the rows in `skip` aside.
  void expect_screen_back(std::initializer_list<int> skip = {}) const {
    pc::Snapshot now = pc::take_snapshot(*machine);
    for (int r = 0; r < 25; ++r) {
      if (std::find(skip.begin(), skip.end(), r) != skip.end()) continue;
      for (int c = 0; c < 80; ++c) {
        ASSERT_EQ(ch_of(now, r, c), ch_of(before, r, c)) << r << "," << c;
        ASSERT_EQ(attr_of(now, r, c), attr_of(before, r, c)) << r << "," << c;
      }
    }
  }
  void expect_caller_state() const {
    EXPECT_EQ(help_index, 7);
    EXPECT_EQ(get_cursor_kind(), 2);
  }

  Clock* clock = nullptr;
  pc::Snapshot before;
};

const Dialog error_dialog{
    {"Okay"}, {"Enter a value from 1 to 99, both inclusive."}, "Error", 5, 1, 1, 1};

TEST_F(Dialogs, WhereEveryPieceStands) {
  struct Case {
    Dialog d;
    int top, left, bottom, right;  // the window as it shows
    bool framed, shadow;
    int title_col;  // where " title " stands; 0 when it is not shown
    int text_col;
    std::vector<int> frame_left;  // left column of each button's frame
  };
  const std::vector<std::string> three = {"Yes", "No", "Cancel"};
  const std::vector<std::string> five = {"One", "Two", "Three", "Four", "Five"};
  // Labels 19, 17, 16 and 1 wide: a button row of 77 with no gap.
  const std::vector<std::string> wide = {std::string(19, 'A'), std::string(17, 'B'),
                                         std::string(16, 'C'), "D"};
  const std::string x20(20, 'x'), y20(20, 'y');
  const Case cases[] = {
      // Text wider than the button row: the text sets the width, one button sits right.
      {error_dialog, 5, 16, 12, 62, true, true, 37, 18, {49}},
      // Buttons wider than the text: the row sets the width; gap 2 between frames.
      {{three, {x20, y20}, "", 3, 2, 1, 0}, 3, 21, 10, 58, true, false, 0, 30, {24, 35, 45}},
      // Kind 2: no frame but a shadow.
      {{three, {"Frameless"}, "", 3, 1, 1, 2}, 3, 21, 9, 58, false, true, 0, 35, {24, 35, 45}},
      // Kind 3: neither frame nor shadow.
      {{{"Yes", "No"}, {"Plain"}, "", 3, 1, 1, 3}, 3, 28, 9, 51, false, false, 0, 37, {31, 42}},
      // An unknown kind is framed and shadowed.
      {{{"Yes", "No"}, {"Plain"}, "", 3, 1, 1, 9}, 3, 28, 9, 51, true, true, 0, 37, {31, 42}},
      // A title that fits stands in the top edge, centred on the screen.
      {{{"Ok"}, {"Hi"}, "Fits ok", 4, 1, 1, 0}, 4, 34, 11, 46, true, false, 36, 39, {35}},
      // A title wider than the window less two is not shown, but its row stays.
      {{{"Ok"}, {"Hi"}, "Too long!", 4, 1, 1, 0}, 4, 34, 11, 46, true, false, 0, 39, {35}},
      // Five buttons and no text.
      {{five, {}, "", 2, 5, 1, 1}, 2, 9, 7, 70, true, true, 0, 40, {12, 23, 34, 47, 59}},
      // A row 77 wide with no gap: the window takes one column more, up to 79.
      {{wide, {}, "", 2, 4, 1, 0}, 2, 1, 7, 79, true, false, 0, 40, {2, 27, 50, 72}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.d.labels[0] + " " + c.d.title + " kind " + std::to_string(c.d.kind));
    start("<snap><Esc>");
    show(c.d);
    const pc::Snapshot& s = snap(0);
    const uint8_t a = c.d.attr;
    if (c.framed) {
      EXPECT_EQ(ch_of(s, c.top, c.left), 218);
      EXPECT_EQ(ch_of(s, c.bottom, c.right), 217);
    } else {
      EXPECT_EQ(ch_of(s, c.top, c.left), ' ');
      EXPECT_EQ(ch_of(s, c.bottom, c.right), ' ');
    }
    EXPECT_EQ(attr_of(s, c.top, c.left), a);
    EXPECT_EQ(attr_of(s, c.bottom, c.right), a);
    if (c.left > 0) {
      EXPECT_EQ(attr_of(s, c.top, c.left - 1), attr_of(before, c.top, c.left - 1));
    }
    if (c.right < 79) {
      uint8_t beside = c.shadow ? attr_palette[0] : attr_of(before, c.top + 1, c.right + 1);
      EXPECT_EQ(attr_of(s, c.top + 1, c.right + 1), beside) << "the shadow column";
      uint8_t below = c.shadow ? attr_palette[0] : attr_of(before, c.bottom + 1, c.left + 1);
      EXPECT_EQ(attr_of(s, c.bottom + 1, c.left + 1), below) << "the shadow row";
    }
    const std::string title = std::string(" ") + c.d.title + " ";
    if (c.title_col) {
      EXPECT_EQ(text_of(s, c.top, c.title_col, static_cast<int>(title.size())), title);
    } else if (c.framed) {
      EXPECT_EQ(text_of(s, c.top, c.left + 1, c.right - c.left - 1),
                std::string(static_cast<std::size_t>(c.right - c.left - 1), '\xC4'));
    }
    const int t = c.d.title[0] ? c.top + 1 : c.top;
    for (std::size_t i = 0; i < c.d.lines.size(); ++i) {
      const std::string& line = c.d.lines[i];
      int r = t + 1 + static_cast<int>(i);
      EXPECT_EQ(text_of(s, r, c.text_col, static_cast<int>(line.size())), line);
      EXPECT_EQ(attr_of(s, r, c.text_col), a) << "the text takes the window's attribute";
    }
    const int button_row = t + static_cast<int>(c.d.lines.size()) + 3;
    EXPECT_EQ(c.bottom, button_row + 2) << "the edge lies just below the button frames";
    ASSERT_EQ(c.frame_left.size(), c.d.labels.size());
    for (std::size_t i = 0; i < c.d.labels.size(); ++i) {
      const std::string& label = c.d.labels[i];
      int fl = c.frame_left[i], fr = fl + static_cast<int>(label.size()) + 5;
      EXPECT_EQ(ch_of(s, button_row - 1, fl), 218) << label;
      EXPECT_EQ(ch_of(s, button_row + 1, fr), 217) << label;
      EXPECT_EQ(text_of(s, button_row, fl + 3, static_cast<int>(label.size())), label);
      bool lit = static_cast<int>(i) == (c.d.labels.size() == 1 ? -1 : c.d.selected - 1);
      uint8_t want = lit ? swap_attr(a) : a;
      EXPECT_EQ(attr_of(s, button_row, fl + 2), want) << label;
      EXPECT_EQ(attr_of(s, button_row, fr - 2), want) << label;
      EXPECT_EQ(attr_of(s, button_row, fl + 1), a) << label << ": the highlight ends inside";
    }
    expect_screen_back();
    expect_caller_state();
    EXPECT_EQ(free_windows, window_stack_size);
  }
}

TEST_F(Dialogs, TextKeepsABlankBesideTheFrame) {
  const std::string x10(10, 'x'), x11(11, 'x'), x12(12, 'x'), x25(25, 'x');
  struct Case {
    Dialog d;
    int left, right;              // the window's edges
    int text_col;                 // where the text starts
    std::vector<int> frame_left;  // each button's frame, where the row puts it
  } cases[] = {
      // A line one shorter than an even button row: the text stood on the left frame.
      {{{"Okay"}, {"File is empty"}}, 31, 47, 33, {34}},
      // The same with two buttons.
      {{{"OK", "Cancel"}, {x25}}, 25, 53, 27, {30, 40}},
      // Two shorter: the text touched the left frame.
      {{{"Okay"}, {x11}}, 32, 47, 34, {34}},
      // One shorter than an odd row: it touched both frames.
      {{{"Yes"}, {x12}}, 32, 47, 34, {34}},
      // A blank on each side already: a window widened without need.
      {{{"Okay"}, {x10}}, 33, 47, 35, {34}},
  };
  for (const Case& c : cases) {
    const std::string& line = c.d.lines[0];
    SCOPED_TRACE(c.d.labels[0] + " over " + line);
    start("<snap><Enter>");
    show(c.d);
    const pc::Snapshot& s = snap(0);
    const int top = c.d.top, bottom = top + 6, text_row = top + 1;
    EXPECT_EQ(ch_of(s, top, c.left), 218);
    EXPECT_EQ(ch_of(s, bottom, c.right), 217);
    for (int r = top + 1; r < bottom; ++r) {
      EXPECT_EQ(ch_of(s, r, c.left), 179) << "row " << r;
      EXPECT_EQ(ch_of(s, r, c.right), 179) << "row " << r;
    }
    EXPECT_EQ(attr_of(s, text_row, c.left - 1), attr_of(before, text_row, c.left - 1))
        << "no wider than that";
    EXPECT_EQ(attr_of(s, text_row, c.right + 1), attr_of(before, text_row, c.right + 1));
    EXPECT_EQ(text_of(s, text_row, c.text_col - 1, static_cast<int>(line.size()) + 2),
              " " + line + " ");
    for (std::size_t i = 0; i < c.frame_left.size(); ++i)
      EXPECT_EQ(ch_of(s, top + 3, c.frame_left[i]), 218) << c.d.labels[i];
    expect_screen_back();
  }
}

TEST_F(Dialogs, LayoutsTooWideAreRefusedWithTheMessage) {
  const char message[] = "Too many boxes, or text too long for this function to work.";
  const std::string n19(19, 'N');
  struct Case {
    std::vector<std::string> labels;
    std::vector<std::string> lines = {"Some text"};
  } cases[] = {
      // A row 78 wide with no gap would put the right edge on column 80.
      {{n19, n19, std::string(15, 'N'), "N"}},
      // Five buttons of 19 characters make a row wider than the screen.
      {{n19, n19, n19, n19, n19}},
      // The table of box columns holds five buttons, not six.
      {{"A", "B", "C", "D", "E", "F"}},
      // No buttons at all.
      {{}},
      // A line longer than its slot holds is refused, never read past the slot.
      {{"Okay"}, {std::string(79, 'L')}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.labels.size());
    start("<Enter>");
    Dialog d{c.labels, c.lines};
    EXPECT_EQ(show(d), -1);
    EXPECT_EQ(row(20).substr(5, sizeof message - 1), message) << "written at the cursor";
    EXPECT_EQ(attr(20, 5), attr_of(before, 20, 5)) << "in the attributes on screen";
    expect_screen_back({20});
    EXPECT_EQ(row(20).substr(0, 5), "uuuuu");
    EXPECT_EQ(row(20).substr(5 + sizeof message - 1), std::string(75 - (sizeof message - 1), 'u'));
    EXPECT_EQ(free_windows, window_stack_size) << "no window opened";
    EXPECT_EQ(front->keys_left(), 1u) << "no key read";
    EXPECT_EQ(get_cursor_kind(), 2);
  }
}

TEST_F(Dialogs, OneButtonKeys) {
  struct Case {
    const char* label;
    const char* keys;
    int16_t result;
    Tones heard;
  } cases[] = {
      {"Okay", "o", 1, {}},                // a lower-case first letter counts as upper case
      {"Okay", "O", 1, {}},                // the first letter itself
      {"Okay", "<Enter>", 1, {}},          // Enter acknowledges
      {"Okay", "<Space>", 1, {}},          // so does Space
      {"Okay", "<Esc>", 0, {}},            // Esc ends it with 0, allow_esc 0 or not
      {"Okay", "<key:8500>", 1, {}},       // an extended key without a code ends the wait
      {"Okay", "x<Enter>", 1, reject},     // any other letter is refused
      {"Okay", "<F1><Enter>", 1, reject},  // function keys too: no help line here
      {"okay", "o<Enter>", 1, reject},     // the letter is compared as the label stores it
      {"Okay", "<Left>1<Enter>", 1, reject_twice},  // arrows and digits are refused
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    start(c.keys);
    Dialog d{{c.label}, {"Press a key"}, "", 5, 1, 0};
    EXPECT_EQ(show(d), c.result);
    EXPECT_EQ(tones(), c.heard);
    EXPECT_EQ(front->keys_left(), 0u) << "the dialog ended on the last key";
    expect_screen_back();
    expect_caller_state();
  }
}

TEST_F(Dialogs, SeveralButtonKeys) {
  const std::vector<std::string> ync = {"Yes", "No", "Cancel"};
  struct Case {
    std::vector<std::string> labels;
    int16_t selected, allow_esc;
    const char* keys;
    int16_t result;
    Tones heard;
  } cases[] = {
      {ync, 1, 1, "<Enter>", 1, {}},               // Enter accepts the highlighted button
      {ync, 1, 1, "<Space>", 1, {}},               // Space too
      {ync, 1, 1, "<key:8500>", 1, {}},            // and an extended key without a code
      {ync, 2, 1, "<Enter>", 2, {}},               // the highlight starts on `selected`
      {ync, 9, 1, "<Enter>", 1, {}},               // a selection out of range starts on the first
      {ync, 1, 1, "<Right><Enter>", 2, {}},        // Right moves on
      {ync, 1, 1, "<Tab><Down><Enter>", 3, {}},    // Tab and Down too
      {ync, 1, 1, "<Left><Enter>", 3, {}},         // Left on the first goes to the last
      {ync, 1, 1, "<Left><Right><Enter>", 1, {}},  // Right on the last goes to the first
      {ync, 1, 1, "<Up><Enter>", 3, {}},           // Up, Backspace and Shift-Tab move back
      {ync, 1, 1, "<BS><BS><Enter>", 2, {}},
      {ync, 3, 1, "<S-Tab><Enter>", 2, {}},
      {ync, 1, 1, "c<Enter>", 3, {}},      // a letter picks its button
      {ync, 1, 1, "N<Enter>", 2, {}},      // in either case
      {ync, 1, 1, "y<Enter>", 1, {}},      // a letter only the selected starts with: silence
      {ync, 1, 1, "z<Enter>", 1, reject},  // a letter no label starts with is refused
      {{"Save", "Skip", "Cancel"}, 1, 1, "s<Enter>", 2, {}},   // the next match after the current
      {{"Save", "Skip", "Cancel"}, 1, 1, "ss<Enter>", 1, {}},  // and round again
      {ync, 2, 1, "<Esc>", 0, {}},                             // Esc allowed leaves with 0
      {ync, 2, 0, "<Esc><Enter>", 2, reject},                  // Esc refused with a tone
      {ync, 1, 1, "<F2><Enter>", 1, reject},           // F2..F10 go to the hook, which refuses them
      {ync, 1, 1, "<PgDn>7<Enter>", 1, reject_twice},  // other keys are refused
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    start(c.keys);
    Dialog d{c.labels, {"Choose"}, "", 5, c.selected, c.allow_esc};
    EXPECT_EQ(show(d), c.result);
    EXPECT_EQ(tones(), c.heard);
    EXPECT_EQ(front->keys_left(), 0u) << "the dialog ended on the last key";
    EXPECT_EQ(now_us(), c.heard.size() * 40000u) << "no pause on accepting";
    expect_screen_back();
    expect_caller_state();
  }
}

TEST_F(Dialogs, F1ShowsTheHelpLineWithTheCallersIndex) {
  for (int buttons : {1, 2}) {
    SCOPED_TRACE(buttons);
    // The help line waits for a key of its own (the x).
    start(buttons == 1 ? "<F1><Enter>" : "<F1>x<Enter>");
    Dialog d{
        buttons == 1 ? std::vector<std::string>{"Okay"} : std::vector<std::string>{"Yes", "No"},
        {"Help?"}};
    EXPECT_EQ(show(d), 1);
    std::string help = "Help Function -- Index is 7";
    EXPECT_EQ(row(24).substr(0, help.size()) == help, buttons == 2)
        << "one button refuses F1: " << row(24);
    EXPECT_EQ(tones(), reject);
    EXPECT_EQ(front->keys_left(), 0u);
    expect_screen_back({24});
    expect_caller_state();
  }
}

TEST_F(Dialogs, TheAcknowledgedButtonShowsHighlightedForThreeTenths) {
  start("<Enter>");
  EXPECT_EQ(show(error_dialog), 1);
  const Clock::Held* lit = held_with(10, 51, swap_attr(0x1F));
  ASSERT_NE(lit, nullptr) << "no highlight while time passed";
  EXPECT_GE(lit->us, 300000u);
  EXPECT_LT(lit->us, 311000u);
  EXPECT_EQ(attr_of(lit->screen, 10, 56), swap_attr(0x1F)) << "the label and a cell each side";
  EXPECT_EQ(attr_of(lit->screen, 10, 50), 0x1F);
  EXPECT_EQ(attr_of(lit->screen, 10, 57), 0x1F);
  EXPECT_EQ(text_of(lit->screen, 10, 52, 4), "Okay") << "the window was still open";
  expect_screen_back();
}

TEST_F(Dialogs, TheHighlightMovesFromButtonToButton) {
  start("<snap><Right><snap>c<snap><Enter>");
  Dialog d{{"Yes", "No", "Cancel"}, {std::string(20, 'x'), std::string(20, 'y')}, "", 3};
  EXPECT_EQ(show(d), 3);
  const uint8_t lit = swap_attr(0x1F);
  const int row_of_buttons = 8, label_col[3] = {27, 38, 48};
  for (int step = 0; step < 3; ++step) {
    for (int b = 0; b < 3; ++b) {
      EXPECT_EQ(attr_of(snap(static_cast<std::size_t>(step)), row_of_buttons, label_col[b]),
                b == step ? lit : 0x1F)
          << "step " << step << " button " << b;
    }
  }
}

TEST_F(Dialogs, TypeAheadNeverAnswers) {
  struct Case {
    std::vector<std::string> labels;
    const char* keys;
    int16_t result;
  } cases[] = {
      {{"Okay"}, "<ahead>o<Esc>", 0},  // the o typed before the dialog is dropped
      {{"Yes", "No"}, "<ahead><Enter><Right><Enter>", 2},  // so is an Enter
  };
  for (const Case& c : cases) {
    start(c.keys);
    EXPECT_EQ(show(Dialog{c.labels, {"Typed ahead"}}), c.result) << c.keys;
    EXPECT_EQ(front->keys_left(), 0u);
  }
}

TEST_F(Dialogs, OnAColourDisplayTheDialogOpensOnTheNextPage) {
  start("<snap><Enter>", 1);
  EXPECT_EQ(show(error_dialog), 1);
  EXPECT_EQ(text_of(snap(0), 7, 18, 13), "Enter a value") << "the dialog was on view";
  EXPECT_EQ(machine->active_page, 0);
  EXPECT_EQ(current_page, 0);
  expect_screen_back();
  expect_caller_state();
}

TEST_F(Dialogs, WithTheWindowStackFullNeitherWaitsNorClosesAWindowItDidNotOpen) {
  start("<Enter>");
  for (int i = 0; i < window_stack_size; ++i) open_window(2, 2, 6, 30, 2, 0x30, 0, 1);
  const pc::Snapshot full = pc::take_snapshot(*machine);
  vid_set_cursor(22, 0);
  EXPECT_EQ(show(error_dialog), -1);
  vid_set_cursor(23, 0);
  message_box(10, 10, "Stack full", 0x4F);
  EXPECT_EQ(free_windows, 0);
  EXPECT_EQ(front->keys_left(), 1u) << "neither waited for a key";
  EXPECT_EQ(row(22).substr(0, 27), "** Window stack overflow **");
  EXPECT_EQ(row(23).substr(0, 27), "** Window stack overflow **");
  EXPECT_EQ(ch(10, 10), ch_of(full, 10, 10)) << "the box showed nothing";
  expect_caller_state();
  for (int i = 0; i < window_stack_size; ++i) close_window(2);
  expect_screen_back({22, 23});
}

TEST_F(Dialogs, WithoutTheScreenNothingIsDrawnReadOrSounded) {
  const std::string n19(19, 'N');
  const Dialog too_wide{{n19, n19, n19, n19, n19}, {"Some text"}};
  struct Case {
    bool closed;           // close_screen ran; else the screen was never opened
    const Dialog* dialog;  // null: the message box
  } cases[] = {
      {false, &error_dialog},  // before open_screen there is no buffer for what it covers
      {true, &error_dialog},   // after close_screen the buffer is gone
      {true, &too_wide},       // a layout too wide writes no message either
      {false, nullptr},        // the message box before open_screen
      {true, nullptr},         // and after close_screen
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.dialog ? "dialog" : "box") + (c.closed ? " closed" : " unopened"));
    start("<Enter>");
    if (c.closed)
      close_screen();
    else
      give_back_save_buffer();
    if (c.dialog)
      EXPECT_EQ(show(*c.dialog), -1);
    else
      message_box(5, 35, "Wrong format", 0x4F);
    expect_screen_back();
    EXPECT_EQ(front->keys_left(), 1u) << "no key read";
    EXPECT_EQ(tones(), Tones{});
    int16_t r = 0, col = 0;
    vid_get_cursor(&r, &col);
    EXPECT_EQ(r * 80 + col, 20 * 80 + 5) << "the cursor stays";
    expect_caller_state();
  }
}

TEST(ButtonLetters, NextMatchAfterTheCurrentAndRoundAgain) {
  const char* const labels[] = {"Save", "skip", "Cancel", "Stop"};
  const int16_t all[] = {1, 1, 1, 1}, no_skip[] = {1, 0, 1, 1};
  struct Case {
    char letter;
    int16_t current;
    const int16_t* enabled;
    int16_t want;
  } cases[] = {
      {'s', 0, all, 1},      // the next label with the letter, either case
      {'S', 3, all, 0},      // from the last, round to the first
      {'s', 0, no_skip, 3},  // a disabled button is passed over
      {'c', 2, all, 2},      // the current button is the last candidate
      {'s', 7, all, 0},      // a current past the end starts at the first
      {'s', -5, all, 0},     // and so does one before the start
  };
  for (const Case& c : cases) {
    EXPECT_EQ(next_button_by_letter(labels, c.letter, c.current, 4, c.enabled), c.want)
        << c.letter << " from " << c.current;
  }
}

class MessageBox : public Dialogs {};

TEST_F(MessageBox, WrongFormatStandsInItsFrameAndShowsHighlightedForTwoTenths) {
  start("<snap><Space>");
  message_box(5, 35, "Wrong format", 0x4F);
  const pc::Snapshot& s = snap(0);
  EXPECT_EQ(ch_of(s, 4, 32), 218);
  EXPECT_EQ(ch_of(s, 4, 49), 191);
  EXPECT_EQ(ch_of(s, 6, 32), 192);
  EXPECT_EQ(ch_of(s, 6, 49), 217);
  EXPECT_EQ(attr_of(s, 6, 50), attr_of(before, 6, 50)) << "no shadow";
  EXPECT_EQ(attr_of(s, 7, 33), attr_of(before, 7, 33)) << "no shadow";
  EXPECT_EQ(text_of(s, 5, 33, 16), "  Wrong format  ");
  EXPECT_EQ(attr_of(s, 5, 35), 0x4F);
  EXPECT_EQ(attr_of(s, 5, 31), attr_of(before, 5, 31));
  EXPECT_EQ(attr_of(s, 5, 50), attr_of(before, 5, 50));

  const Clock::Held* lit = held_with(5, 34, swap_attr(0x4F));
  ASSERT_NE(lit, nullptr);
  EXPECT_GE(lit->us, 200000u);
  EXPECT_LT(lit->us, 211000u);
  EXPECT_EQ(attr_of(lit->screen, 5, 47), swap_attr(0x4F));
  EXPECT_EQ(attr_of(lit->screen, 5, 33), 0x4F);
  EXPECT_EQ(attr_of(lit->screen, 5, 48), 0x4F);
  expect_screen_back();
  EXPECT_EQ(get_cursor_kind(), 2);
}

TEST_F(MessageBox, OnlySpaceEnterAndEscCloseIt) {
  struct Case {
    const char* keys;
    Tones heard;
    bool help;
  } cases[] = {
      {"<Space>", {}, false},                     // Space closes
      {"<Enter>", {}, false},                     // Enter closes
      {"<Esc>", {}, false},                       // Esc closes
      {"a5<Up><Tab><Enter>", {}, false},          // other keys are dropped without a tone
      {"<F2><F10><Enter>", reject_twice, false},  // F2..F10 get the hook's refusal
      {"<F1>x<Enter>", reject, true},             // F1 shows the help line, which takes the x
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    start(c.keys);
    message_box(12, 30, "Read me", 0x4F);
    EXPECT_EQ(front->keys_left(), 0u) << "the box closed on the last key";
    EXPECT_EQ(tones(), c.heard);
    std::string help = "Help Function -- Index is 7";
    EXPECT_EQ(row(24).substr(0, help.size()) == help, c.help) << row(24);
    expect_screen_back({24});
    EXPECT_EQ(get_cursor_kind(), 2);
  }
}

TEST_F(MessageBox, TypeAheadIsDropped) {
  start("<ahead><Enter><snap><Esc>");
  message_box(12, 30, "Typed ahead", 0x4F);
  ASSERT_EQ(front->snapshots.size(), 1u) << "the box waited after the early Enter";
  EXPECT_EQ(text_of(snap(0), 12, 30, 11), "Typed ahead");
  EXPECT_EQ(front->keys_left(), 0u);
}

TEST_F(MessageBox, EmptyTextGivesSixColumnsAndATwoCellHighlight) {
  start("<snap><Enter>");
  message_box(10, 20, "", 0x4F);
  const pc::Snapshot& s = snap(0);
  EXPECT_EQ(ch_of(s, 9, 17), 218);
  EXPECT_EQ(ch_of(s, 11, 22), 217);
  EXPECT_EQ(attr_of(s, 10, 16), attr_of(before, 10, 16));
  EXPECT_EQ(attr_of(s, 10, 23), attr_of(before, 10, 23));
  const Clock::Held* lit = held_with(10, 19, swap_attr(0x4F));
  ASSERT_NE(lit, nullptr);
  EXPECT_EQ(attr_of(lit->screen, 10, 20), swap_attr(0x4F));
  EXPECT_EQ(attr_of(lit->screen, 10, 18), 0x4F);
  EXPECT_EQ(attr_of(lit->screen, 10, 21), 0x4F);
  expect_screen_back();
}

}  // namespace
}  // namespace corvana::testing
