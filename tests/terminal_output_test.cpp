// What the terminal front end sends to a terminal with the installer running
// in it. On a pseudo-terminal of our own: a typed character costs a byte or
// so, and a stopped program gives the terminal back and takes it over again
// when it continues. In tmux, a real terminal: each kind of terminal shows
// what a headless run of the same keys does, and a terminal of any size from
// 40x10 up installs as one of 80x25.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "case_names.h"
#include "emulated.h"
#include "pty_installer.h"
#include "run_program.h"
#include "terminal_tmux.h"

namespace {

namespace fs = std::filesystem;
using corvana::testing::eventually;
using corvana::testing::Installer;
using corvana::testing::read_file;
using corvana::testing::TempDir;
using corvana::testing::Tmux;

TEST(TerminalOutput, ACharacterTypedIntoAFieldIsSentAsLittleMoreThanItself) {
  corvana::testing::TempDir drive;
  Installer installer(drive.path().string());
  ASSERT_TRUE(installer.started());
  ASSERT_TRUE(installer.read_until("on?"));
  installer.type("\r");
  ASSERT_TRUE(installer.read_until("directory?"));
  installer.settle();
  const std::size_t before = installer.output.size();
  installer.type("X");
  ASSERT_TRUE(installer.read_until("X"));
  installer.settle();
  const std::string echoed = installer.output.substr(before);
  EXPECT_LE(echoed.size(), 4u) << echoed;
  // Typed over the field's first character, the next one is left as it was.
  installer.type("Y");
  ASSERT_TRUE(installer.read_until("Y"));
  installer.settle();
  EXPECT_LE(installer.output.size() - before - echoed.size(), 4u);
}

// A terminal smaller than the screen shows a window onto it: what its first
// screen costs, and a character typed into the directory field that leaves
// the window where it is and one that moves it a column. Once, every move
// and every first screen of a window that is not at the top left wrote
// every cell of the view again.
struct WindowBytes {
  const char* name;
  const char* fault;
  const char* term;
  unsigned short rows, cols;
  std::size_t typed;  // characters typed into the directory field before the two measured
  std::size_t first_screen, still, moved;
};

void PrintTo(const WindowBytes& w, std::ostream* os) { *os << w.name << ": " << w.fault; }

class TerminalWindowBytes : public ::testing::TestWithParam<WindowBytes> {};

TEST_P(TerminalWindowBytes, AMoveSendsWhatDiffersBetweenTheViews) {
  const WindowBytes& w = GetParam();
  TempDir drive;
  Installer installer(drive.path().string(), w.term, w.rows, w.cols);
  ASSERT_TRUE(installer.started());
  ASSERT_TRUE(installer.read_until("on?"));
  installer.settle();
  EXPECT_EQ(installer.output.size(), w.first_screen) << installer.output;
  installer.type("\r");
  ASSERT_TRUE(installer.read_until("directory?"));
  installer.settle();
  installer.type(std::string(w.typed, 'a'));
  installer.settle();
  const auto echo_of = [&](const std::string& key) {
    const std::size_t before = installer.output.size();
    installer.type(key);
    installer.settle();
    return installer.output.substr(before);
  };
  const std::string still = echo_of("b"), moved = echo_of("c");
  EXPECT_EQ(still.size(), w.still) << still;
  EXPECT_EQ(moved.size(), w.moved) << moved;
}

INSTANTIATE_TEST_SUITE_P(
    , TerminalWindowBytes,
    ::testing::Values(WindowBytes{"xterm_40x10",
                                  "the view written whole: 637 bytes first, 621 a move",
                                  "xterm-256color", 10, 40, 20, 187, 1, 196},
                      WindowBytes{"tmux_40x10",
                                  "the same where arrows mark the hidden part instead of a title",
                                  "tmux-256color", 10, 40, 20, 136, 1, 111},
                      WindowBytes{"xterm_60x20", "a move wrote the view whole: 1,491 bytes",
                                  "xterm-256color", 20, 60, 37, 184, 1, 202},
                      WindowBytes{"tmux_60x20", "a move wrote the view whole: 1,414 bytes",
                                  "tmux-256color", 20, 60, 37, 133, 1, 141}),
    corvana::testing::row_name);

// Padding ($<n> in a description) is for a terminal on a serial line that
// cannot stop the sender; on a pseudo-terminal none goes out, as NULs or as
// text, whether or not the description has xon: the first screen, a field
// drawn and a Backspace in it.
struct Padding {
  const char* name;  // the TERM
  const char* fault;
};

void PrintTo(const Padding& p, std::ostream* os) { *os << p.name << ": " << p.fault; }

class TerminalPadding : public ::testing::TestWithParam<Padding> {};

TEST_P(TerminalPadding, NoneGoesToAPseudoTerminal) {
  const Padding& p = GetParam();
  if (std::system(("infocmp '" + std::string(p.name) + "' >/dev/null 2>&1").c_str()) != 0)
    GTEST_SKIP() << "no description of TERM=" << p.name << " here";
  TempDir drive;
  Installer installer(drive.path().string(), p.name);
  ASSERT_TRUE(installer.started());
  ASSERT_TRUE(installer.answer("on?", "\r"));
  ASSERT_TRUE(installer.answer("directory?", "X"));
  installer.settle();
  installer.type("\x7f");
  installer.settle();
  EXPECT_EQ(std::count(installer.output.begin(), installer.output.end(), '\0'), 0);
  EXPECT_EQ(installer.output.find("$<"), std::string::npos);
  EXPECT_NE(installer.output.find("KESTO"), std::string::npos) << installer.output;
}

INSTANTIATE_TEST_SUITE_P(
    , TerminalPadding,
    ::testing::Values(Padding{"vt100",
                              "xon, yet 279 of the first screen's 354 bytes were NULs, "
                              "21 of a Backspace's 34"},
                      Padding{"vt100+4bsd",
                              "no xon: padded for a line speed no pseudo-terminal "
                              "has"}),
    corvana::testing::row_name);

TEST(TerminalOutput, AStoppedProgramGivesTheTerminalBackAndPaintsAnewWhenContinued) {
  corvana::testing::TempDir drive;
  Installer installer(drive.path().string());
  ASSERT_TRUE(installer.started());
  ASSERT_TRUE(installer.read_until("on?"));
  installer.settle();
  EXPECT_FALSE(installer.terminal_cooked());

  installer.signal(SIGTSTP);
  ASSERT_TRUE(installer.read_until("\x1b[?1049l"));  // out of the alternate screen
  ASSERT_TRUE(installer.stopped());
  EXPECT_TRUE(installer.terminal_cooked());

  const std::size_t stopped = installer.output.size();
  installer.signal(SIGCONT);
  ASSERT_TRUE(installer.read_until(
      [&] { return installer.output.find("on?", stopped) != std::string::npos; }));
  EXPECT_NE(installer.output.find("\x1b[?1049h", stopped), std::string::npos);
  EXPECT_FALSE(installer.terminal_cooked());
  // And it still takes keys.
  installer.type("\r");
  EXPECT_TRUE(installer.read_until("directory?"));
}

// Every file under a folder with its bytes.
std::map<std::string, std::string> files_of(const fs::path& dir) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    out[fs::relative(e.path(), dir).string()] = e.is_regular_file() ? read_file(e.path()) : "/";
  return out;
}

// The rows of a screen written as text, without their trailing blanks.
std::vector<std::string> rows_of(const std::string& text) {
  std::vector<std::string> rows;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    line.erase(line.find_last_not_of(' ') + 1);
    rows.push_back(line);
  }
  return rows;
}

// The installer run headless on a fresh drive with `keys`.
struct Headless {
  int status = -1;
  std::vector<std::string> screen;
  std::map<std::string, std::string> files;
};
Headless run_headless(const std::string& keys) {
  const char* program = std::getenv("CORVANA_INSTALL");
  TempDir drive, out;
  Headless h;
  h.status =
      corvana::testing::run_program({program, "--drive", "C=" + drive.path().string(), "--keys",
                                     keys, "--screen", (out.path() / "screen").string()},
                                    true);
  h.screen = rows_of(read_file(out.path() / "screen"));
  h.files = files_of(drive.path());
  return h;
}

// The whole install, each prompt with the keys for it (as tmux's send-keys
// names them), the same as these headless keys.
struct Step {
  const char* prompt;
  const char* keys;
};
constexpr Step install_steps[] = {
    {"Which drive do you want Corvana on?", "Enter"},
    {"In which directory?", "Enter"},
    {"Please enter your name", "Ann Enter"},
    {"Confirm?", "Enter"},
    {"Type Y to do so", "Enter"},
};
constexpr const char* whole_install = "<Enter><Enter>Ann<Enter><Enter><Enter>";
constexpr const char* to_last_prompt = "<Enter><Enter>Ann<Enter><Enter>";

// The installer on a drive of its own in a tmux window of the given size,
// under TERM `term`. Its exit status goes to a file; then "ended" is written
// to the terminal. Ctrl-C reaches the installer alone.
class TmuxInstall {
 public:
  TmuxInstall(const std::string& term, int width, int height)
      : tmux_("corvana-install-" + std::to_string(getpid()) + "-" + term + "-" +
              std::to_string(width) + "x" + std::to_string(height)) {
    const fs::path script = dir_.path() / "run.sh";
    std::ofstream(script) << "trap : INT\n"
                          << "env TERM=" << term << " LC_ALL=C.UTF-8 ESCDELAY=25 '"
                          << std::getenv("CORVANA_INSTALL")
                          << "' --drive 'C=" << drive_.path().string() << "'\n"
                          << "echo $? > '" << (dir_.path() / "status").string() << "'\n"
                          << "echo ended\n"
                          << "sleep 600\n";
    tmux_.start(script.string(), width, height);
  }
  bool shows(const std::string& text) {
    return eventually([&] { return tmux_.screen().find(text) != std::string::npos; });
  }
  void type(const std::string& keys) { tmux_.run("send-keys -t 0 " + keys); }
  // Each prompt awaited, then answered: false when one did not show.
  bool answer(const Step* first, const Step* last) {
    for (const Step* s = first; s != last; ++s) {
      if (!shows(s->prompt)) return false;
      type(s->keys);
    }
    return true;
  }
  // The exit status, or -1 when the installer has not ended.
  int status() {
    const fs::path file = dir_.path() / "status";
    if (!eventually([&] { return !read_file(file).empty(); })) return -1;
    return std::atoi(read_file(file).c_str());
  }
  std::map<std::string, std::string> files() { return files_of(drive_.path()); }
  Tmux& tmux() { return tmux_; }

 private:
  TempDir dir_, drive_;
  Tmux tmux_;
};

class TerminalInstall : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(std::getenv("CORVANA_INSTALL"), nullptr);
    if (!corvana::testing::have_tmux()) GTEST_SKIP() << "tmux is missing: not tested";
  }
};

TEST_F(TerminalInstall, EachKindOfTerminalShowsWhatAHeadlessRunDoes) {
  const Headless last_prompt = run_headless(to_last_prompt), whole = run_headless(whole_install);
  ASSERT_EQ(whole.status, 253);
  struct {
    const char* term;
    const char* what;
  } const terminals[] = {
      {"xterm", "eight colours, bright by bold"},
      {"xterm-256color", "the common terminal"},
      {"screen", "an attribute reset that also shifts in the first character set"},
      {"tmux-256color", "a title capability that must not show as text"},
      {"linux", "the console's cursor strings with its own cursor size"},
      {"vt100", "padding ($<5>, $<2>, $<50>) printed as text on every row and left after the end"},
      {"vt102", "the same padding as vt100"},
      {"vt220", "no colours, no alternate screen, an attribute reset with a character set"},
      {"ansi", "a bottom right cell that scrolls the screen, with no way to stop it"},
      {"rxvt", "an alternate screen of its own that saves the cursor"},
  };
  for (const auto& t : terminals) {
    SCOPED_TRACE(std::string(t.term) + ": " + t.what);
    TmuxInstall install(t.term, 80, 25);
    ASSERT_TRUE(install.answer(std::begin(install_steps), std::end(install_steps) - 1))
        << install.tmux().screen();
    ASSERT_TRUE(install.shows(std::end(install_steps)[-1].prompt));
    EXPECT_TRUE(eventually([&] { return rows_of(install.tmux().screen()) == last_prompt.screen; }))
        << install.tmux().screen();
    install.type(std::end(install_steps)[-1].keys);
    EXPECT_EQ(install.status(), 253);
    EXPECT_EQ(install.files(), whole.files);
    // The last screen left on the terminal, just above the shell's next line, without the blank
    // rows at its end.
    std::vector<std::string> kept = whole.screen;
    while (!kept.empty() && kept.back().empty()) kept.pop_back();
    const std::vector<std::string> left = rows_of(install.tmux().screen(false, true));
    const auto ended = std::find(left.begin(), left.end(), "ended");
    const auto rows = static_cast<std::ptrdiff_t>(kept.size());
    ASSERT_GE(ended - left.begin(), rows) << install.tmux().screen(false, true);
    EXPECT_EQ(std::vector<std::string>(ended - rows, ended), kept);
    EXPECT_EQ(install.tmux().screen(false, true).find("$<"), std::string::npos);
  }
}

TEST_F(TerminalInstall, ASmallerTerminalInstallsAsOneOf80x25) {
  const Headless whole = run_headless(whole_install);
  struct {
    const char* term;
    int width, height;
    const char* what;
  } const sizes[] = {
      {"xterm-256color", 80, 25, "the full size, as the others must end"},
      {"xterm-256color", 80, 24, "the size most terminals open at showed only a notice"},
      {"xterm-256color", 70, 20, "a window short of rows and columns lost the cursor"},
      {"tmux-256color", 80, 24, "a title telling of the hidden row got in the way"},
  };
  for (const auto& s : sizes) {
    SCOPED_TRACE(std::string(s.term) + " " + std::to_string(s.width) + "x" +
                 std::to_string(s.height) + ": " + s.what);
    TmuxInstall install(s.term, s.width, s.height);
    ASSERT_TRUE(install.answer(std::begin(install_steps), std::end(install_steps)))
        << install.tmux().screen();
    EXPECT_EQ(install.status(), whole.status);
    EXPECT_EQ(install.files(), whole.files);
  }
}

// Keys typed at the notice once created C:\KESTO and emptied KESTO.BAT unseen.
TEST_F(TerminalInstall, KeysTypedAtTheNoticeChangeNothing) {
  const Headless untouched = run_headless("");
  TmuxInstall install("xterm-256color", 30, 8);
  ASSERT_TRUE(install.shows("Ctrl-C to stop")) << install.tmux().screen();
  install.type("Enter");
  install.type("Enter");
  EXPECT_TRUE(eventually([&] { return install.tmux().show("#{window_bell_flag}") == "1"; }));
  // Grown, the first question is still the one asked.
  install.tmux().run("resize-window -t 0 -x 80 -y 25");
  EXPECT_TRUE(install.shows("Which drive do you want Corvana on?")) << install.tmux().screen();
  EXPECT_EQ(install.tmux().screen().find("In which directory?"), std::string::npos);
  install.type("C-c");
  EXPECT_EQ(install.status(), 128 + SIGINT);
  EXPECT_EQ(install.files(), untouched.files);
}

}  // namespace
