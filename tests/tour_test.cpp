// The library tour as a person runs it: the corvana-tour program, headless,
// one key per step, its screens read back from the dump.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "emulated.h"
#include "json_reader.h"
#include "run_program.h"
#include "terminal_tmux.h"

namespace corvana::testing {
namespace {

namespace fs = std::filesystem;

// One screen of the dump: 25 rows of 80 glyphs (UTF-8) and their attributes.
struct Screen {
  std::vector<std::vector<std::string>> glyphs;  // [row][col]
  std::vector<std::string> attrs;                // [row], two hex digits per cell
  std::string text(int row, int col = 0, int count = 80) const {
    std::string s;
    const std::vector<std::string>& cells = glyphs.at(static_cast<std::size_t>(row));
    for (int c = col; c < col + count && c < 80; ++c) s += cells.at(static_cast<std::size_t>(c));
    return s;
  }
  bool same_cell(const Screen& o, int row, int col) const {
    auto r = static_cast<std::size_t>(row), c = static_cast<std::size_t>(col);
    return glyphs[r][c] == o.glyphs[r][c] &&
           attrs[r].substr(2 * c, 2) == o.attrs[r].substr(2 * c, 2);
  }
};

std::vector<std::string> utf8_glyphs(const std::string& row) {
  std::vector<std::string> out;
  for (char c : row) {
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) out.emplace_back();
    out.back() += c;
  }
  return out;
}

struct TourRun {
  int status = -1;
  int page = -1;
  int tones = -1;             // how many tones sounded
  Screen last;                // the screen when the program ended
  std::vector<Screen> steps;  // one per <snap>: each step as it waits
};

// Runs corvana-tour headless on drive C = `drive` with `keys` and the extra
// options, and reads its dump.
TourRun run_tour(const fs::path& drive, const std::string& keys,
                 std::vector<std::string> extra = {}) {
  const fs::path dump_file = drive.parent_path() / (drive.filename().string() + "-dump.json");
  std::vector<std::string> args = {CORVANA_TOUR, "--drive", "C=" + drive.string(), "--keys",
                                   keys,         "--dump",  dump_file.string()};
  args.insert(args.end(), extra.begin(), extra.end());
  TourRun run;
  run.status = run_program(args);
  const Json dump = read_json(read_file(dump_file));
  fs::remove(dump_file);
  const std::vector<std::vector<std::string>> screens = dump_screens(dump, "screen"),
                                              attrs = dump_screens(dump, "attrs");
  for (std::size_t i = 0; i < screens.size(); ++i) {
    Screen& s = i == 0 ? run.last : run.steps.emplace_back();
    for (const std::string& row : screens[i]) s.glyphs.push_back(utf8_glyphs(row));
    s.attrs = attrs[i];
  }
  if (dump.type == Json::Type::object) {
    run.page = static_cast<int>(dump["page"].n);
    run.tones = static_cast<int>(dump["tones"].items.size());
  }
  return run;
}

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// --- The chapter menu ---------------------------------------------------------

// The menu's lines: four chapters, a blank row, "End the tour". Each line is
// a bar of item_width cells from item_col; the bar on one of them is the
// menu's colours swapped.
constexpr int item_rows[] = {8, 9, 10, 11, 13};
constexpr int item_count = 5, end_item = 4;
constexpr int item_col = 11, item_width = 58;
const std::string menu_attr = "30", bar_attr = "03";

// The keys that start each chapter from a fresh menu.
const std::string windows = "1<Enter>", dialogs = "2<Enter>", menus = "3<Enter>",
                  fields = "4<Enter>";

// The item the bar is on, or -1 unless exactly one item shows it and every
// other item shows the menu's colours.
int bar_item(const Screen& s) {
  int bar = -1;
  for (int i = 0; i < item_count; ++i) {
    const std::string run = s.attrs[item_rows[i]].substr(2 * item_col, 2 * item_width);
    if (run == repeat(bar_attr, item_width)) {
      if (bar >= 0) return -1;
      bar = i;
    } else if (run != repeat(menu_attr, item_width)) {
      return -1;
    }
  }
  return bar;
}

bool is_menu(const Screen& s) {
  return contains(s.text(24), "The Corvana library tour") && contains(s.text(8), "1  Windows") &&
         contains(s.text(13), "End the tour");
}

// --- The chapters ---------------------------------------------------------------

// The steps of the windows chapter, counted from the menu before it.
constexpr int menu_step = 0, background_step = 1, first_sample = 2;
constexpr int samples = 8 * 8;  // each pop effect with four frame styles, with and without shadow
constexpr int stack_full = first_sample + samples, overflow = stack_full + 1,
              stack_closed = overflow + 1, first_page = stack_closed + 1,
              page_fallback = first_page + 3, pages_closed = page_fallback + 1,
              save_file_step = pages_closed + 1, step_count = save_file_step + 1;
// The dialogs chapter: five dialogs each with the step that shows its result,
// the refused layout, and three message boxes each with its step.
constexpr int dialog_steps = 5 * 2 + 1 + 3 * 2;
// The menus chapter: the loaded menu, then five refused files, each with its
// two messages (the file that does not open: two message boxes).
constexpr int menu_steps = 1 + 5, menu_messages = 2 * 5;

const char* const frame_names[4] = {"none", "single line", "double line", "'*'"};

// Rows 0..23 equal the background step's, except rows from `skip_from` on.
void expect_background(const TourRun& run, int step, int skip_from = 24) {
  const Screen& bg = run.steps[background_step];
  for (int row = 0; row < skip_from; ++row) {
    EXPECT_EQ(run.steps[step].text(row), bg.text(row)) << "step " << step << " row " << row;
    EXPECT_EQ(run.steps[step].attrs[row], bg.attrs[row]) << "step " << step << " row " << row;
  }
}

void expect_same_screen(const Screen& a, const Screen& b, const std::string& where) {
  for (int row = 0; row < 25; ++row) {
    EXPECT_EQ(a.text(row), b.text(row)) << where << " row " << row;
    EXPECT_EQ(a.attrs[row], b.attrs[row]) << where << " row " << row;
  }
}

void expect_clear_end(const TourRun& run, const std::string& where) {
  EXPECT_EQ(run.status, 0) << where;
  EXPECT_EQ(run.page, 0) << where;
  for (int row = 0; row < 25; ++row)
    EXPECT_EQ(run.last.text(row), std::string(80, ' ')) << where << " row " << row;
}

// --- Layout: frames whole, nothing written at the right edge ------------------

struct frame_glyphs {
  const char *top_left, *top_right, *bottom_left, *bottom_right, *across, *down;
};
const frame_glyphs frame_kinds[] = {
    {"\u250c", "\u2510", "\u2514", "\u2518", "\u2500", "\u2502"},  // single line
    {"\u2554", "\u2557", "\u255a", "\u255d", "\u2550", "\u2551"},  // double line
};

// What is wrong with the layout of one screen. A frame is known by its top
// corners, its left edge and its bottom edge (the top edge may hold a
// title); when all of those are there, nothing covered it, so its right edge
// must be whole too: a text that ran over it shows as a break. Column 79 of
// the rows above the caption holds no text either: a line that reached it
// was cut.
std::vector<std::string> layout_faults(const Screen& s) {
  std::vector<std::string> faults;
  auto at = [&](int row, int col) -> const std::string& {
    return s.glyphs[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
  };
  for (const frame_glyphs& f : frame_kinds) {
    for (int top = 0; top < 25; ++top) {
      for (int left = 0; left < 80; ++left) {
        if (at(top, left) != f.top_left) continue;
        int bottom = top + 1;
        while (bottom < 25 && at(bottom, left) == f.down) ++bottom;
        if (bottom == 25 || at(bottom, left) != f.bottom_left) continue;
        int right = left + 1;
        while (right < 80 && at(bottom, right) == f.across) ++right;
        if (right == 80 || at(bottom, right) != f.bottom_right || at(top, right) != f.top_right)
          continue;
        for (int row = top + 1; row < bottom; ++row) {
          if (at(row, right) != f.down)
            faults.push_back("right edge of (" + std::to_string(top) + ", " + std::to_string(left) +
                             ")-(" + std::to_string(bottom) + ", " + std::to_string(right) +
                             ") broken: " + s.text(row));
        }
      }
    }
  }
  for (int row = 0; row < 24; ++row) {
    const std::string& g = at(row, 79);
    if (g.size() == 1 && std::isgraph(static_cast<unsigned char>(g[0])))
      faults.push_back("text at column 79: " + s.text(row));
  }
  return faults;
}

class Tour : public ::testing::Test {
 protected:
  TempDir drive;
};

TEST_F(Tour, MenuListsTheChaptersAndTheKeysMoveItsBar) {
  struct Case {
    std::string keys;
    int bar;
    int tones;
  };
  const Case cases[] = {
      {"", 0, 0},                   // the bar starts on the first chapter
      {"<Down>", 1, 0},             // Down moves it one line
      {"<Tab><Tab>", 2, 0},         // Tab moves as Down
      {"<Up>", end_item, 0},        // Up from the first goes round to the last
      {"<S-Tab><S-Tab>", 3, 0},     // Shift-Tab moves as Up
      {repeat("<Down>", 5), 0, 0},  // Down from the last goes round to the first
      {"3", 2, 0},                  // a chapter's number
      {"f", 3, 0},                  // a first letter, in either case
      {"E", end_item, 0},           // "End the tour" by its letter
      {"4x", 3, 2},                 // a key that picks nothing: two tones, bar stays
  };
  for (const Case& c : cases) {
    TourRun run = run_tour(drive.path(), c.keys + "<snap><Esc>");
    ASSERT_EQ(run.steps.size(), 1u) << c.keys;
    const Screen& menu = run.steps[0];
    EXPECT_TRUE(is_menu(menu)) << c.keys;
    EXPECT_EQ(bar_item(menu), c.bar) << c.keys;
    EXPECT_EQ(run.tones, c.tones) << c.keys;
    expect_clear_end(run, c.keys);
  }
  TourRun run = run_tour(drive.path(), "<snap><Esc>");
  const Screen& menu = run.steps.at(0);
  const char* const items[] = {
      "1  Windows: ", "2  Dialogs: ", "3  Menus: ", "4  Fields: ", "   End the tour"};
  for (int i = 0; i < item_count; ++i)
    EXPECT_EQ(menu.text(item_rows[i], item_col + 1).rfind(items[i], 0), 0u) << items[i];
  EXPECT_TRUE(contains(menu.text(21), "Esc             back to this menu"));
}

TEST_F(Tour, TheMenuStartsEachChapterAndComesBackAfterIt) {
  struct Case {
    std::string start;     // keys at a fresh menu
    const char* caption;   // the chapter's first bottom line
    std::string leave;     // keys that leave the chapter at its first step
    std::string bar_keys;  // keys that put a fresh menu's bar where it comes back
  };
  const Case cases[] = {
      // Enter starts the chapter under the bar; Esc leaves it with the bar kept.
      {"<Enter>", "The background: every window", "<Esc>", ""},
      // Space starts as Enter does, so that Space after Space walks the tour.
      {"<Space>", "The background: every window", "<Esc>", ""},
      // A dialog takes the first Esc itself; the result step's Esc leaves.
      {dialogs, "One button:", "<Esc><Esc>", "2"},
      {menus, "ACCOUNTS.MNU loaded and drawn", "<Esc>", "3"},
      // Esc is how the form ends: the chapter is over and the bar moves on.
      {fields, "Fields: Tab and Shift-Tab move", "<Esc>", "E"},
  };
  for (const Case& c : cases) {
    const TourRun fresh = run_tour(drive.path(), c.bar_keys + "<snap><Esc>");
    TourRun run = run_tour(drive.path(), c.start + "<snap>" + c.leave + "<snap><Esc>");
    ASSERT_EQ(run.steps.size(), 2u) << c.start;
    EXPECT_TRUE(contains(run.steps[0].text(24), c.caption)) << run.steps[0].text(24);
    expect_same_screen(run.steps[1], fresh.steps.at(0), c.start + ": the menu again");
    expect_clear_end(run, c.start);
  }
}

TEST_F(Tour, EndTheTourOrEscAtTheMenuEnds) {
  const char* const cases[] = {
      "<Esc>",             // Esc at the menu
      "E<Enter>",          // the last line chosen
      "<Up><Space>",       // the last line reached round from the first
      "1<Esc><Esc><Esc>",  // a second Esc at the menu after one inside a chapter
  };
  for (const char* keys : cases) {
    TourRun run = run_tour(drive.path(), keys);
    expect_clear_end(run, keys);
  }
}

TEST_F(Tour, WalksEveryStepAndGivesBackWhatEachWindowCovered) {
  struct Case {
    std::vector<std::string> options;
    const char* save_file_text;
  };
  const Case cases[] = {
      // The heap has room: the step explains how to see a save file.
      {{}, "--heap 4500"},
      // Every window goes to a save file: restores must come back from disk.
      {{"--heap", "4500"}, "wnd19.sav, "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options.empty() ? "no --heap" : "--heap 4500");
    TempDir folder;
    // Space at the menu starts the windows chapter; at its end the menu comes back.
    TourRun run =
        run_tour(folder.path(), repeat("<snap><Space>", step_count) + "<snap><Esc>", c.options);
    EXPECT_EQ(run.status, 0);
    ASSERT_EQ(run.steps.size(), static_cast<std::size_t>(step_count + 1)) << "one wait per step";
    EXPECT_TRUE(is_menu(run.steps[menu_step]));
    for (int i = background_step; i < step_count; ++i)
      EXPECT_TRUE(contains(run.steps[i].text(24), "Any key; Esc: menu")) << run.steps[i].text(24);

    // Each sample window changes only its own rectangle and shadow: the
    // window before it gave back every cell it covered.
    for (int i = 0; i < samples; ++i) {
      int effect = i / 8, style = i % 8 / 2, shadow = i % 2;
      const Screen& s = run.steps[first_sample + i];
      char caption[80];
      std::snprintf(caption, sizeof caption, " Effect %d, frame %s, shadow %s;", effect,
                    frame_names[style], shadow ? "on" : "off");
      EXPECT_EQ(s.text(24).rfind(caption, 0), 0u) << s.text(24);
      int top = 24, left = 80, bottom = -1, right = -1;
      for (int row = 0; row < 24; ++row) {
        for (int col = 0; col < 80; ++col) {
          if (s.same_cell(run.steps[background_step], row, col)) continue;
          top = std::min(top, row), bottom = std::max(bottom, row);
          left = std::min(left, col), right = std::max(right, col);
        }
      }
      EXPECT_LE(bottom - top + 1, 10 + shadow) << caption;
      EXPECT_LE(right - left + 1, 38 + shadow) << caption;
      if (effect != 5) {  // effect 5 draws nothing but the shadow
        EXPECT_EQ(bottom - top + 1, 10 + shadow) << caption << ": the shadow row";
        EXPECT_EQ(right - left + 1, 38 + shadow) << caption << ": the shadow column";
      }
    }

    std::string full;
    for (int row = 0; row < 25; ++row) full += run.steps[overflow].text(row);
    EXPECT_TRUE(contains(full, "** Window stack overflow **"));
    EXPECT_TRUE(contains(full, "open_window returned 0"));
    expect_background(run, stack_closed, 23);  // row 23 keeps the message
    for (int n = 0; n < 3; ++n) {
      std::string page = "display page " + std::to_string(n + 1) + " is shown";
      EXPECT_TRUE(contains(run.steps[first_page + n].text(24), page));
    }
    std::string fallback;
    for (int row = 0; row < 24; ++row) fallback += run.steps[page_fallback].text(row);
    EXPECT_TRUE(contains(fallback, "save mode 3"));
    EXPECT_TRUE(contains(run.steps[pages_closed].text(24), "display page 0 is shown again"));
    expect_background(run, pages_closed);

    std::string save_text;
    for (int row = 0; row < 24; ++row) save_text += run.steps[save_file_step].text(row);
    EXPECT_TRUE(contains(save_text, c.save_file_text)) << save_text;

    // The chapter seen to its end: the menu's bar has moved on to the next.
    EXPECT_TRUE(is_menu(run.steps[step_count]));
    EXPECT_EQ(bar_item(run.steps[step_count]), 1);

    // The tour leaves a clear screen on page 0.
    expect_clear_end(run, "after the windows chapter");
  }
}

TEST_F(Tour, SaveFileStepShowsTheFileTheWindowWrote) {
  // The keys run out at the step (status 3): the menu after it would write
  // its own save file under the same name.
  TourRun run =
      run_tour(drive.path(), repeat("<Space>", save_file_step) + "<snap>", {"--heap", "4500"});
  EXPECT_EQ(run.status, 3);
  ASSERT_EQ(run.steps.size(), 1u);
  std::string text;
  for (int row = 0; row < 24; ++row) text += run.steps[0].text(row);
  std::size_t at = text.find("wnd19.sav, ");
  ASSERT_NE(at, std::string::npos) << text;
  long shown = std::stol(text.substr(at + 11));
  // The window (4, 8)-(15, 71) and its shadow: 13 rows of 65 cells.
  EXPECT_EQ(shown, 13 * 65 * 2);
  fs::path file = drive.path() / "WND19.SAV";
  ASSERT_TRUE(fs::exists(file));
  EXPECT_EQ(static_cast<long>(fs::file_size(file)), shown);
}

TEST_F(Tour, ASaveFileLinkedOutOfTheDriveIsWrittenAsAFileOfItsOwn) {
  // Every save file's name a hard link to one file outside the drive: the
  // window's bytes go to a file of the drive's own, of the old one's mode.
  TempDir out;
  const fs::path victim = out.path() / "victim";
  std::ofstream(victim) << "VICTIM\n";
  fs::permissions(victim, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read,
                  fs::perm_options::replace);
  for (int i = 0; i <= 20; ++i)
    fs::create_hard_link(victim, drive.path() / ("WND" + std::to_string(i) + ".SAV"));
  TourRun run =
      run_tour(drive.path(), repeat("<Space>", save_file_step) + "<snap>", {"--heap", "4500"});
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(read_file(victim), "VICTIM\n") << "the save file was written through the link";
  const fs::path file = drive.path() / "WND19.SAV";
  EXPECT_EQ(fs::file_size(file), 13u * 65 * 2);
  EXPECT_EQ(fs::hard_link_count(file), 1u);
  EXPECT_EQ(fs::status(file).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(Tour, WithoutADriveItRunsOnAScratchDriveItRemoves) {
  // The save file step writes wnd19.sav: before, it landed in the user's
  // drive folder (the installer's) and stayed there.
  TempDir home, temp;
  struct Environment {
    std::string name, old;
    bool had;
  };
  std::vector<Environment> saved;
  for (const auto& [name, value] : {std::pair<std::string, std::string>{"HOME", home.path()},
                                    {"XDG_DATA_HOME", ""},
                                    {"TMPDIR", temp.path()}}) {
    const char* old = std::getenv(name.c_str());
    saved.push_back({name, old ? old : "", old != nullptr});
    setenv(name.c_str(), value.c_str(), 1);
  }
  const fs::path screen = drive.path() / "screen.txt";
  const int status =
      run_program({CORVANA_TOUR, "--heap", "4500", "--keys",
                   repeat("<Space>", save_file_step) + "<Esc><Esc>", "--screen", screen.string()},
                  true);
  for (const Environment& e : saved) {
    if (e.had) {
      setenv(e.name.c_str(), e.old.c_str(), 1);
    } else {
      unsetenv(e.name.c_str());
    }
  }
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(fs::is_empty(temp.path())) << "the scratch drive stayed";
  EXPECT_TRUE(fs::is_empty(home.path())) << "the user's drive folder was written";
}

TEST_F(Tour, EscGoesBackToTheMenuFromAnyStepWithEveryWindowClosed) {
  struct Case {
    int step;
    const char* where;
  };
  const Case cases[] = {
      {first_sample + 4 * 8, "effect 4"},  // a window on display page 1
      {stack_full, "twenty windows"},      // the whole stack open
      {first_page + 2, "page 3"},          // three page windows nested
      {page_fallback, "fallback"},         // page windows and one in memory
  };
  const TourRun fresh = run_tour(drive.path(), "<snap><Esc>");
  for (const Case& c : cases) {
    TourRun run = run_tour(drive.path(), repeat("<Space>", c.step) + "<Esc><snap><Esc>");
    ASSERT_EQ(run.steps.size(), 1u) << c.where;
    expect_same_screen(run.steps[0], fresh.steps.at(0), c.where);
    expect_clear_end(run, c.where);
  }
}

TEST_F(Tour, MenusChapterDrawsTheLoadedMenuAndShowsEachRefusal) {
  const std::string refusals[] = {
      "Missing numitems, dispnum, width in C:\\MENUS\\NONUMBER.MNU",
      "Missing one of the attributes (hex) in C:\\MENUS\\BADATTR.MNU",
      "Empty string in C:\\MENUS\\SHORTITM.MNU",
      "Not enough avail flags for load in C:\\MENUS\\FEWFLAGS.MNU",
  };
  TourRun run =
      run_tour(drive.path(), menus + repeat("<snap><Space>", menu_steps + menu_messages - 1) +
                                 "<snap><Esc><Esc>");
  EXPECT_EQ(run.status, 0);
  ASSERT_EQ(run.steps.size(), static_cast<std::size_t>(menu_steps + menu_messages));
  const Screen& menu = run.steps[0];
  EXPECT_TRUE(contains(menu.text(3), " Accounts ")) << menu.text(3);
  EXPECT_TRUE(contains(menu.text(4), "Open a ledger"));
  EXPECT_TRUE(contains(menu.text(3), "gave 1, the menu's number")) << menu.text(3);
  EXPECT_TRUE(contains(menu.text(8), "attributes 1Fh 70h 17h"));
  // The bar on the first item, an item not available in the third attribute.
  EXPECT_EQ(menu.attrs[4].substr(2 * 5, 2), "70");
  EXPECT_EQ(menu.attrs[9].substr(2 * 5, 2), "17");
  for (int i = 0; i < 4; ++i) {
    const Screen& dialog = run.steps[static_cast<std::size_t>(1 + 3 * i)];
    EXPECT_TRUE(contains(dialog.text(10), " System Message "));
    EXPECT_TRUE(contains(dialog.text(12), refusals[i])) << dialog.text(12);
    EXPECT_TRUE(contains(run.steps[static_cast<std::size_t>(2 + 3 * i)].text(10),
                         "Could not load menu from file"));
  }
  // The file that does not open: the store's message twice, no dialog.
  for (int i = 13; i <= 14; ++i)
    EXPECT_TRUE(
        contains(run.steps[static_cast<std::size_t>(i)].text(10), "Could not load menu from file"));
  EXPECT_TRUE(contains(run.steps[15].text(24), "MISSING.MNU refused"));
  expect_clear_end(run, "menus chapter");
}

TEST_F(Tour, DialogsChapterShowsEachDialogAndGivesTheBackgroundBack) {
  const std::string keys =
      dialogs +
      "<snap><Space><snap><Space>"                                // one button, Space
      "<snap><Esc><snap><Space>"                                  // Esc allowed: 0
      "<snap><Esc><Space><snap><Space>"                           // Esc refused, then Cancel
      "<snap><Left><Space><snap><Space>"                          // Left from the first: the last
      "<snap><Space><snap><Space>"                                // five buttons, Two first
      "<snap><Space>"                                             // the refused layout
      "<snap>x<Space><snap><Space>"                               // a dropped key, then Space
      "<snap><Space><snap><Space><snap><Space><snap><Esc><Esc>";  // the menu, then the end
  TourRun run = run_tour(drive.path(), keys);
  EXPECT_EQ(run.status, 0);
  ASSERT_EQ(run.steps.size(), static_cast<std::size_t>(dialog_steps));
  auto shown = [&](int step) {
    std::string text;
    for (int row = 0; row < 24; ++row) text += run.steps[static_cast<std::size_t>(step)].text(row);
    return text;
  };
  const char* const results[5][2] = {{"Okay", "returned 1 (Okay)"},
                                     {"Yes", "returned 0 (Esc)"},
                                     {"Cancel", "returned 3 (Cancel)"},
                                     {"Grey", "returned 4 (Grey)"},
                                     {"Five", "returned 2 (Two)"}};
  const int background = 1;  // the first result step
  for (int i = 0; i < 5; ++i) {
    EXPECT_TRUE(contains(shown(2 * i), std::string("\u2502  ") + results[i][0] + "  \u2502"))
        << "dialog " << i << " with its button";
    EXPECT_TRUE(contains(run.steps[static_cast<std::size_t>(2 * i + 1)].text(24), results[i][1]))
        << run.steps[static_cast<std::size_t>(2 * i + 1)].text(24);
    EXPECT_EQ(shown(2 * i + 1), shown(background)) << "the dialog gave back what it covered";
  }
  EXPECT_EQ(shown(background).rfind("\u2591\u2591\u2591\u2591\u2592", 0), 0u)
      << "the tour's background";
  const Screen& wide = run.steps[10];
  EXPECT_TRUE(
      contains(wide.text(11), "Too many boxes, or text too long for this function to work."));
  EXPECT_TRUE(contains(wide.text(24), "returned -1, no window opened"));
  const char* const boxes[3] = {"  Wrong format  ", "  Invalid Date  ",
                                "  Could not load menu from file  "};
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(contains(shown(11 + 2 * i), boxes[i])) << i;
    EXPECT_EQ(shown(12 + 2 * i), shown(background)) << "the box gave back what it covered";
  }
  expect_clear_end(run, "dialogs chapter");
}

TEST_F(Tour, PgDnSkipsTheRestOfAnEffect) {
  TourRun run = run_tour(drive.path(), windows + "<Space><PgDn><snap><Esc><Esc>");
  ASSERT_EQ(run.steps.size(), 1u);
  EXPECT_EQ(run.steps[0].text(24).rfind(" Effect 1, frame none, shadow off;", 0), 0u)
      << run.steps[0].text(24);
}

// Every step of every chapter, walked from the menu with Space as a person
// would go through the whole tour, on the machines whose screens differ.
TEST_F(Tour, NoStepWritesOverAFrameOrUpToTheRightEdge) {
  const std::vector<std::string> machines[] = {
      {},                    // the heap has room
      {"--heap", "4500"},    // the save file step's other text
      {"--adapter", "mda"},  // the monochrome palette
  };
  // After the windows chapter the menu comes back with the bar on the next
  // chapter each time; in the form, a refused number and a refused date
  // bring their messages over it.
  const std::string walk = repeat("<snap><Space>", step_count) + "<snap><Space>" +
                           repeat("<snap><Space>", dialog_steps) + "<snap><Space>" +
                           repeat("<snap><Space>", menu_steps + menu_messages) + "<snap><Space>" +
                           "<snap>600<Enter><snap><Enter><Tab><Tab><Tab>" + repeat("<Del>", 8) +
                           "2/30/89<Enter><snap><Enter><snap><Esc><snap><Enter>";
  constexpr int form_step = step_count + 1 + dialog_steps + 1 + menu_steps + menu_messages + 1;
  for (const std::vector<std::string>& options : machines) {
    SCOPED_TRACE(options.empty() ? "no options" : options[0] + " " + options[1]);
    TempDir folder;
    TourRun run = run_tour(folder.path(), walk, options);
    expect_clear_end(run, "the whole tour");
    ASSERT_EQ(run.steps.size(), static_cast<std::size_t>(form_step + 5));
    EXPECT_TRUE(contains(run.steps[form_step].text(24), "Fields: Tab and Shift-Tab"));
    EXPECT_EQ(bar_item(run.steps[form_step + 4]), end_item) << "the last chapter seen";
    for (std::size_t i = 0; i < run.steps.size(); ++i) {
      for (const std::string& fault : layout_faults(run.steps[i]))
        ADD_FAILURE() << "step " << i << " (" << run.steps[i].text(24) << "): " << fault;
    }
  }
}

// On a terminal a row short the tour shows a window onto its screen: at each
// step the window holds the caption, which names the step and its keys.
TEST(TourInATerminal, TwentyFourRowsShowEachStepsCaption) {
  if (!have_tmux()) GTEST_SKIP() << "tmux is missing: not tested";
  TempDir dir;
  const fs::path script = dir.path() / "run.sh";
  std::ofstream(script) << "env TERM=xterm-256color LC_ALL=C.UTF-8 '" << CORVANA_TOUR
                        << "' --drive 'C=" << dir.path().string() << "'\nsleep 600\n";
  Tmux tmux("corvana-tour-24-" + std::to_string(getpid()));
  tmux.start(script.string(), 80, 24);
  ASSERT_TRUE(eventually([&] { return tmux.screen().find("End the tour") != std::string::npos; }))
      << tmux.screen();
  const struct {
    const char* keys;
    const char* caption;
  } steps[] = {
      {"Enter", "The background: every window"},  // the first chapter chosen
      {"Space", "Effect 0, frame none, shadow off"},
      {"Space", "Effect 0, frame none, shadow on"},
  };
  for (const auto& step : steps) {
    tmux.run(std::string("send-keys -t 0 ") + step.keys);
    EXPECT_TRUE(eventually([&] { return tmux.row(23).find(step.caption) != std::string::npos; }))
        << step.caption << "\n"
        << tmux.screen();
  }
}

// Once the tour has given the terminal back it writes its reports; a signal
// then (here while the screen report waits for a reader of its pipe) still
// takes the scratch drive with the run.
TEST(TourInATerminal, ASignalWhileTheReportsAreWrittenRemovesTheScratchDrive) {
  if (!have_tmux()) GTEST_SKIP() << "tmux is missing: not tested";
  TempDir dir;
  const fs::path temp = dir.path() / "tmp", home = dir.path() / "home";
  fs::create_directory(temp);
  fs::create_directory(home);
  const fs::path pipe = dir.path() / "screen", ended = dir.path() / "ended";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  const fs::path script = dir.path() / "run.sh";
  std::ofstream(script) << "env TMPDIR='" << temp.string() << "' HOME='" << home.string()
                        << "' XDG_DATA_HOME= TERM=xterm-256color LC_ALL=C.UTF-8 '" << CORVANA_TOUR
                        << "' --screen '" << pipe.string() << "'\necho $? > '" << ended.string()
                        << "'\nsleep 600\n";
  Tmux tmux("corvana-tour-report-" + std::to_string(getpid()));
  tmux.start(script.string(), 80, 25);
  ASSERT_TRUE(eventually([&] { return tmux.screen().find("End the tour") != std::string::npos; }))
      << tmux.screen();
  EXPECT_FALSE(fs::is_empty(temp)) << "no scratch drive while the tour runs";
  tmux.run("send-keys -t 0 Escape");
  // The tour has ended and waits to open the pipe: the terminal is given
  // back, and the kernel says the tour waits for the pipe's other end.
  ASSERT_TRUE(eventually([&] { return tmux.show("#{alternate_on}") == "0"; })) << tmux.screen();
  pid_t tour = 0;
  std::string where;
  const auto waits_for_the_pipe = [&] {
    for (const auto& e : fs::directory_iterator("/proc")) {
      std::ifstream cmdline(e.path() / "cmdline");
      std::string program;
      std::getline(cmdline, program, '\0');
      if (program != CORVANA_TOUR) continue;
      tour = std::atoi(e.path().filename().c_str());
      std::ifstream(e.path() / "wchan") >> where;
      return where.find("partner") != std::string::npos || where.find("fifo") != std::string::npos;
    }
    return false;
  };
  if (!eventually(waits_for_the_pipe)) {
    if (tour > 0 && (where.empty() || where == "0"))
      GTEST_SKIP() << "the kernel does not say where a process waits: not tested";
    FAIL() << "the tour never waited for its report's pipe (" << where << ")\n" << tmux.screen();
  }
  kill(tour, SIGTERM);
  ASSERT_TRUE(eventually([&] { return fs::exists(ended) && fs::file_size(ended) > 0; }));
  std::ifstream status(ended);
  int code = 0;
  status >> code;
  EXPECT_EQ(code, 128 + SIGTERM);
  EXPECT_TRUE(fs::is_empty(temp)) << "the scratch drive stayed";
  EXPECT_TRUE(fs::is_empty(home)) << "the user's drive folder was written";
}

// A row of a headless screen (UTF-8) as a terminal without UTF-8 shows it:
// frames in single lines where it has a line-drawing set, in ASCII where it
// has none; the three shades as three characters, a full block as the dark one.
std::string without_utf8(const std::string& row, bool line_drawing) {
  const std::pair<std::string_view, std::string_view> lines[] = {
      {"┌", "┌+"}, {"╔", "┌+"}, {"┐", "┐+"}, {"╗", "┐+"}, {"└", "└+"}, {"╚", "└+"},
      {"┘", "┘+"}, {"╝", "┘+"}, {"─", "─-"}, {"═", "─-"}, {"│", "│|"}, {"║", "│|"},
  };
  const std::pair<std::string_view, char> others[] = {
      {"░", '.'}, {"▒", ':'}, {"▓", '#'}, {"█", '#'}};
  std::string out;
  for (std::size_t i = 0; i < row.size();) {
    const auto lead = static_cast<unsigned char>(row[i]);
    const std::size_t n = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    const std::string_view c = std::string_view(row).substr(i, n);
    i += n;
    std::string shown = n == 1 ? std::string(c) : "?";
    for (const auto& [from, to] : lines) {
      // The line glyph, 3 bytes, then its ASCII stand-in.
      if (c == from)
        shown = line_drawing ? std::string(to.substr(0, 3)) : std::string(to.substr(3));
    }
    for (const auto& [from, to] : others) {
      if (c == from) shown = std::string(1, to);
    }
    out += shown;
  }
  return out.erase(out.find_last_not_of(' ') + 1);
}

// Without UTF-8 a frame is drawn in the terminal's own line-drawing set where
// its description has one (it was drawn in + - | on every terminal), in
// ASCII where it has none; the three shades stay three characters. Each
// terminal in tmux against the headless screen of the same keys.
TEST(TourInATerminal, WithoutUtf8FramesAreDrawnInTheTerminalsLineDrawingSet) {
  if (!have_tmux()) GTEST_SKIP() << "tmux is missing: not tested";
  const struct {
    const char* term;
    bool line_drawing;
    const char* what;
  } terminals[] = {
      {"xterm", true, "the set shifted in by designating it"},
      {"vt100", true, "the set shifted in by SO once it is made ready (enacs)"},
      {"linux", true, "the console, made ready with its own enacs"},
      {"screen", true, "an attribute reset that shifts out of the set as well"},
      {"xterm-r5", false, "no line-drawing set: ASCII"},
  };
  const struct {
    const char* keys;  // headless, then for tmux's send-keys
    const char* tmux_keys;
    const char* caption;
  } moments[] = {
      {"", "", "Esc ends"},  // the chapter menu: a double frame over the shaded background
      {"<Enter><Space><Space><Space>", "Enter Space Space Space", "frame single line, shadow off"},
  };
  for (const auto& m : moments) {
    TempDir dir;
    const fs::path screen = dir.path() / "screen.txt";
    run_program({CORVANA_TOUR, "--keys", m.keys, "--screen", screen.string()}, true);
    std::vector<std::string> headless;
    std::istringstream in(read_file(screen));
    for (std::string line; std::getline(in, line);) headless.push_back(line);
    ASSERT_EQ(headless.size(), 25u);
    for (const auto& t : terminals) {
      SCOPED_TRACE(std::string(t.term) + ": " + t.what + "; " + m.caption);
      const fs::path script = dir.path() / "run.sh";
      std::ofstream(script) << "env TERM=" << t.term << " LC_ALL=C '" << CORVANA_TOUR
                            << "' --drive 'C=" << dir.path().string() << "'\nsleep 600\n";
      Tmux tmux(std::string("corvana-tour-lines-") + std::to_string(getpid()) + "-" + t.term);
      tmux.start(script.string(), 80, 25);
      ASSERT_TRUE(eventually([&] { return tmux.row(24).find("Esc ends") != std::string::npos; }))
          << tmux.screen();
      if (*m.tmux_keys) tmux.run(std::string("send-keys -t 0 ") + m.tmux_keys);
      ASSERT_TRUE(eventually([&] { return tmux.row(24).find(m.caption) != std::string::npos; }))
          << tmux.screen();
      std::vector<std::string> want;
      for (const std::string& row : headless) want.push_back(without_utf8(row, t.line_drawing));
      EXPECT_TRUE(eventually([&] { return tmux.shown() == want; }))
          << ::testing::PrintToString(tmux.shown());
    }
  }
}

}  // namespace
}  // namespace corvana::testing
