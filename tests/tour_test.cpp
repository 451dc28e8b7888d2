// The library tour as a person runs it: the corvana-tour program, headless,
// one key per step, its screens read back from the dump.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "emulated.h"

extern char** environ;

namespace corvana::testing {
namespace {

namespace fs = std::filesystem;

// One screen of the dump: 25 rows of 80 glyphs (UTF-8) and their attributes.
struct Screen {
  std::vector<std::vector<std::string>> glyphs;  // [row][col]
  std::vector<std::string> attrs;                // [row], two hex digits per cell
  std::string text(int row) const {
    std::string s;
    for (const std::string& g : glyphs.at(static_cast<std::size_t>(row))) s += g;
    return s;
  }
  bool same_cell(const Screen& o, int row, int col) const {
    auto r = static_cast<std::size_t>(row), c = static_cast<std::size_t>(col);
    return glyphs[r][c] == o.glyphs[r][c] &&
           attrs[r].substr(2 * c, 2) == o.attrs[r].substr(2 * c, 2);
  }
};

// The JSON string starting at text[at] (the opening quote); at moves past it.
std::string json_string(const std::string& text, std::size_t& at) {
  std::string s;
  for (++at; at < text.size() && text[at] != '"'; ++at) {
    if (text[at] != '\\') {
      s += text[at];
    } else if (text[++at] == 'u') {
      s += static_cast<char>(std::stoi(text.substr(at + 1, 4), nullptr, 16));
      at += 4;
    } else {
      s += text[at];
    }
  }
  ++at;
  return s;
}

// The 25 strings of the array named `key`, searched from `at`.
std::vector<std::string> rows_of(const std::string& text, const std::string& key, std::size_t& at) {
  const std::string opening = "\"" + key + "\": [";
  at = text.find(opening, at);
  std::vector<std::string> rows;
  if (at == std::string::npos) return rows;
  at += opening.size();
  for (int i = 0; i < 25; ++i) {
    at = text.find('"', at);
    if (at == std::string::npos) return {};
    rows.push_back(json_string(text, at));
  }
  return rows;
}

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
  Screen last;                // the screen when the program ended
  std::vector<Screen> steps;  // one per <snap>: each step as it waits
};

// Runs corvana-tour headless on drive C = `drive` with `keys` and the extra
// options, and reads its dump.
TourRun run_tour(const fs::path& drive, const std::string& keys,
                 std::vector<std::string> extra = {}) {
  fs::path dump = drive.parent_path() / (drive.filename().string() + "-dump.json");
  std::vector<std::string> args = {CORVANA_TOUR, "--drive", "C=" + drive.string(), "--keys",
                                   keys,         "--dump",  dump.string()};
  args.insert(args.end(), extra.begin(), extra.end());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  TourRun run;
  pid_t pid = 0;
  if (posix_spawn(&pid, CORVANA_TOUR, nullptr, nullptr, argv.data(), environ) != 0) return run;
  int status = 0;
  waitpid(pid, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;

  std::ifstream in(dump);
  std::stringstream buffer;
  buffer << in.rdbuf();
  fs::remove(dump);
  std::string text = buffer.str();
  for (std::size_t at = 0;;) {
    Screen s;
    for (const std::string& row : rows_of(text, "screen", at)) s.glyphs.push_back(utf8_glyphs(row));
    s.attrs = rows_of(text, "attrs", at);
    if (s.glyphs.size() != 25 || s.attrs.size() != 25) break;
    (run.last.glyphs.empty() ? run.last : run.steps.emplace_back()) = s;
  }
  if (std::size_t p = text.find("\"page\": "); p != std::string::npos)
    run.page = std::stoi(text.substr(p + 8));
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

// The steps of the windows chapter, as the tour numbers them.
constexpr int title_step = 0, background_step = 1, first_sample = 2;
constexpr int samples = 8 * 8;  // each pop effect with four frame styles, with and without shadow
constexpr int stack_full = first_sample + samples, overflow = stack_full + 1,
              stack_closed = overflow + 1, first_page = stack_closed + 1,
              page_fallback = first_page + 3, pages_closed = page_fallback + 1,
              save_file_step = pages_closed + 1, step_count = save_file_step + 1;
// The menus chapter after them: the loaded menu, then five refused files, each
// with its two messages (the file that does not open: two message boxes).
constexpr int menu_steps = 1 + 5, menu_messages = 2 * 5;
// The dialogs chapter next: five dialogs each with the step that shows its
// result, the refused layout, and three message boxes each with its step.
constexpr int dialog_steps = 5 * 2 + 1 + 3 * 2;

const char* const frame_names[4] = {"none", "single line", "double line", "'*'"};

// Rows 0..23 equal the background step's, except rows from `skip_from` on.
void expect_background(const TourRun& run, int step, int skip_from = 24) {
  const Screen& bg = run.steps[background_step];
  for (int row = 0; row < skip_from; ++row) {
    EXPECT_EQ(run.steps[step].text(row), bg.text(row)) << "step " << step << " row " << row;
    EXPECT_EQ(run.steps[step].attrs[row], bg.attrs[row]) << "step " << step << " row " << row;
  }
}

class Tour : public ::testing::Test {
 protected:
  TempDir drive;
};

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
    // Esc on the next chapter's first step ends the walk, whatever chapters follow.
    TourRun run = run_tour(folder.path(), repeat("<snap><Space>", step_count) + "<Esc>", c.options);
    EXPECT_EQ(run.status, 0);
    ASSERT_EQ(run.steps.size(), static_cast<std::size_t>(step_count)) << "one wait per step";
    for (const Screen& s : run.steps)
      EXPECT_TRUE(contains(s.text(24), "Press any key...")) << s.text(24);
    EXPECT_TRUE(contains(run.steps[title_step].text(24), "The Corvana library tour"));
    EXPECT_TRUE(contains(run.steps[title_step].text(15), "1. Windows"));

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

    // The tour leaves a clear screen on page 0.
    EXPECT_EQ(run.page, 0);
    for (int row = 0; row < 25; ++row) EXPECT_EQ(run.last.text(row), std::string(80, ' '));
  }
}

TEST_F(Tour, SaveFileStepShowsTheFileTheWindowWrote) {
  TourRun run =
      run_tour(drive.path(), repeat("<Space>", save_file_step) + "<snap><Esc>", {"--heap", "4500"});
  EXPECT_EQ(run.status, 0);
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

TEST_F(Tour, EscEndsTheTourFromAnyStepWithEveryWindowClosed) {
  struct Case {
    int step;
    const char* where;
  };
  const Case cases[] = {
      {title_step, "title"},               // a window over the background
      {first_sample + 4 * 8, "effect 4"},  // a window on display page 1
      {stack_full, "twenty windows"},      // the whole stack open
      {first_page + 2, "page 3"},          // three page windows nested
      {page_fallback, "fallback"},         // page windows and one in memory
  };
  for (const Case& c : cases) {
    TourRun run = run_tour(drive.path(), repeat("<Space>", c.step) + "<Esc>");
    EXPECT_EQ(run.status, 0) << c.where;
    EXPECT_EQ(run.page, 0) << c.where << ": the page windows were closed";
    for (int row = 0; row < 25; ++row)
      EXPECT_EQ(run.last.text(row), std::string(80, ' ')) << c.where;
  }
}

TEST_F(Tour, MenusChapterDrawsTheLoadedMenuAndShowsEachRefusal) {
  const std::string refusals[] = {
      "Missing numitems, dispnum, width in C:\\MENUS\\NONUMBER.MNU",
      "Missing one of the attributes (hex) in C:\\MENUS\\BADATTR.MNU",
      "Empty string in C:\\MENUS\\SHORTITM.MNU",
      "Not enough avail flags for load in C:\\MENUS\\FEWFLAGS.MNU",
  };
  TourRun run = run_tour(drive.path(), repeat("<Space>", step_count) +
                                           repeat("<snap><Space>", menu_steps + menu_messages - 1) +
                                           "<snap><Esc>");
  EXPECT_EQ(run.status, 0);
  ASSERT_EQ(run.steps.size(), static_cast<std::size_t>(menu_steps + menu_messages));
  const Screen& menu = run.steps[0];
  EXPECT_TRUE(contains(menu.text(3), " Accounts ")) << menu.text(3);
  EXPECT_TRUE(contains(menu.text(4), "Open a ledger"));
  EXPECT_TRUE(contains(menu.text(7), "attributes 1Fh 70h 17h"));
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
  for (int row = 0; row < 25; ++row) EXPECT_EQ(run.last.text(row), std::string(80, ' '));
}

TEST_F(Tour, DialogsChapterShowsEachDialogAndGivesTheBackgroundBack) {
  const std::string keys =
      repeat("<Space>", step_count + menu_steps + menu_messages) +
      "<snap><Space><snap><Space>"                           // one button, Space
      "<snap><Esc><snap><Space>"                             // Esc allowed: 0
      "<snap><Esc><Space><snap><Space>"                      // Esc refused, then Cancel
      "<snap><Left><Space><snap><Space>"                     // Left from the first: the last
      "<snap><Space><snap><Space>"                           // five buttons, Two first
      "<snap><Space>"                                        // the refused layout
      "<snap>x<Space><snap><Space>"                          // a dropped key, then Space
      "<snap><Space><snap><Space><snap><Space><snap><Esc>";  // Esc ends the tour
  TourRun run = run_tour(drive.path(), keys);
  EXPECT_EQ(run.status, 0);
  ASSERT_EQ(run.steps.size(), static_cast<std::size_t>(dialog_steps));
  auto shown = [&](int step) {
    std::string text;
    for (int row = 0; row < 24; ++row) text += run.steps[static_cast<std::size_t>(step)].text(row);
    return text;
  };
  const char* const dialogs[5][2] = {{"Okay", "returned 1 (Okay)"},
                                     {"Yes", "returned 0 (Esc)"},
                                     {"Cancel", "returned 3 (Cancel)"},
                                     {"Grey", "returned 4 (Grey)"},
                                     {"Five", "returned 2 (Two)"}};
  const int background = 1;  // the first result step
  for (int i = 0; i < 5; ++i) {
    EXPECT_TRUE(contains(shown(2 * i), std::string("\u2502  ") + dialogs[i][0] + "  \u2502"))
        << "dialog " << i << " with its button";
    EXPECT_TRUE(contains(run.steps[static_cast<std::size_t>(2 * i + 1)].text(24), dialogs[i][1]))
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
  for (int row = 0; row < 25; ++row) EXPECT_EQ(run.last.text(row), std::string(80, ' '));
}

TEST_F(Tour, PgDnSkipsTheRestOfAnEffect) {
  TourRun run = run_tour(drive.path(), "<Space><Space><PgDn><snap><Esc>");
  ASSERT_EQ(run.steps.size(), 1u);
  EXPECT_EQ(run.steps[0].text(24).rfind(" Effect 1, frame none, shadow off;", 0), 0u)
      << run.steps[0].text(24);
}

}  // namespace
}  // namespace corvana::testing
