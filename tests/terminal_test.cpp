// The terminal front end in a real terminal: the probe program runs in a
// detached tmux window of its own; keys go in with send-keys and the screen
// is read back with capture-pane. Real time passes here, as in any terminal.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "emulated.h"
#include "terminal_tmux.h"

namespace {

using corvana::testing::eventually;
using corvana::testing::read_file;

bool has_word(const std::string& text, const std::string& word) {
  return std::regex_search(text, std::regex("(^|\\s)" + word + "(\\s|;|$)"));
}

// How a cell looks, as the terminal's colour numbers and modes.
struct Look {
  int fg = -1, bg = -1;  // -1: the terminal's default
  bool bold = false, blink = false, underline = false, reverse = false;
  bool operator==(const Look&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Look& l) {
  return o << "fg " << l.fg << " bg " << l.bg << (l.bold ? " bold" : "")
           << (l.blink ? " blink" : "") << (l.underline ? " underline" : "")
           << (l.reverse ? " reverse" : "");
}

// The look of the first character of `word` on row `r` of a screen captured
// with its escape sequences (ASCII rows). The capture gives each change once,
// so the look carries on from row to row.
Look look_of(const std::string& screen, int r, const std::string& word) {
  Look now;
  std::istringstream rows(screen);
  std::string line;
  for (int i = 0; i <= r && std::getline(rows, line); ++i) {
    std::string text;
    std::vector<Look> looks;
    for (std::size_t c = 0; c < line.size(); ++c) {
      if (line[c] != '\x1b' || c + 1 >= line.size() || line[c + 1] != '[') {
        text += line[c];
        looks.push_back(now);
        continue;
      }
      std::size_t end = line.find('m', c);
      if (end == std::string::npos) break;
      std::istringstream params(line.substr(c + 2, end - c - 2));
      std::vector<int> p;
      for (std::string n; std::getline(params, n, ';');) p.push_back(n.empty() ? 0 : std::stoi(n));
      if (p.empty()) p.push_back(0);
      for (std::size_t k = 0; k < p.size(); ++k) {
        int n = p[k];
        if (n == 0) now = Look{};
        if (n == 1) now.bold = true;
        if (n == 4) now.underline = true;
        if (n == 5) now.blink = true;
        if (n == 7) now.reverse = true;
        if (n >= 30 && n <= 37) now.fg = n - 30;
        if (n >= 40 && n <= 47) now.bg = n - 40;
        if (n >= 90 && n <= 97) now.fg = n - 90 + 8;
        if (n == 39) now.fg = -1;
        if (n == 49) now.bg = -1;
        if ((n == 38 || n == 48) && k + 2 < p.size() && p[k + 1] == 5) {
          (n == 38 ? now.fg : now.bg) = p[k + 2];
          k += 2;
        }
      }
      c = end;
    }
    if (i == r) {
      std::size_t at = text.find(word);
      if (at != std::string::npos) return looks[at];
    }
  }
  return Look{-2, -2};  // no such word
}

class Terminal : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!corvana::testing::have_tmux()) {
      GTEST_SKIP() << "tmux is missing: the terminal front end is not tested";
    }
  }

  // Runs the probe in a new window, after the shell lines of `prelude`; when
  // it ends, its exit status and the terminal modes it left are written to
  // files, and "ended" to the terminal.
  void start(const std::string& env, const std::string& args = "", int width = 80, int height = 25,
             const std::string& prelude = "") {
    std::ofstream script(dir_.path() / "run.sh");
    // No core file from the crash cases.
    script << "ulimit -c 0\n"
           << prelude << "\n"
           << "env TERM=xterm-256color ESCDELAY=25 " << env << " '" << TERMINAL_PROBE << "' "
           << args << " --pid '" << (dir_.path() / "pid").string() << "'\n"
           << "echo $? > '" << (dir_.path() / "status").string() << "'\n"
           << "stty -a > '" << (dir_.path() / "stty").string() << "'\n"
           << "echo ended\n"
           << "sleep 600\n";
    script.close();
    tmux_.start((dir_.path() / "run.sh").string(), width, height);
  }
  void start_and_wait(const std::string& env, const std::string& args = "") {
    start(env, args);
    ASSERT_TRUE(eventually([&] { return row(0) == "Corvana terminal probe"; })) << screen();
  }

  std::string tmux(const std::string& args) { return tmux_.run(args); }
  std::string screen(bool colours = false, bool history = false) {
    return tmux_.screen(colours, history);
  }
  std::string row(int r) { return tmux_.row(r); }
  int probe_pid() { return std::atoi(read_file(dir_.path() / "pid").c_str()); }
  std::string status() { return read_file(dir_.path() / "status"); }

  corvana::testing::TempDir dir_;
  corvana::testing::Tmux tmux_{"corvana-test-" + std::to_string(getpid()) + "-" +
                               ::testing::UnitTest::GetInstance()->current_test_info()->name()};
};

TEST_F(Terminal, ShowsTheScreenInCodePageGlyphsAndPcColours) {
  struct {
    const char* term;
    Look title;   // 1Fh: bright white on blue
    Look yellow;  // 1Eh: yellow on blue
    Look white;   // 7Fh: bright white on light grey
    Look blink;   // 8Ch: blinking bright red on black
  } const terminals[] = {
      // 16 colours: the bright ones by colour number, in the terminal's order
      {"xterm-256color", {15, 4}, {11, 4}, {15, 7}, {9, 0, false, true}},
      // 8 colours: bright by bold; grey on grey takes the pair a 64-pair terminal lacks
      {"xterm", {7, 4, true}, {3, 4, true}, {7, 7, true}, {1, 0, true, true}},
  };
  for (const auto& t : terminals) {
    SCOPED_TRACE(t.term);
    start_and_wait(std::string("LC_ALL=C.UTF-8 TERM=") + t.term);
    EXPECT_EQ(row(1), "┌─┐█é");
    EXPECT_EQ(row(24), std::string(70, ' ') + "bottom");
    EXPECT_EQ(look_of(screen(true), 0, "Corvana"), t.title);
    EXPECT_EQ(look_of(screen(true), 3, "yellow"), t.yellow);
    EXPECT_EQ(look_of(screen(true), 3, "white"), t.white);
    EXPECT_EQ(look_of(screen(true), 3, "blink"), t.blink);
    tmux_.stop();
  }
}

TEST_F(Terminal, KeysArriveAsBiosWords) {
  start_and_wait("LC_ALL=C.UTF-8");
  struct {
    const char* key;  // as tmux names it
    const char* word;
  } const keys[] = {
      {"F5", "3F00"},       // function keys by the ESC [ 15~ form
      {"F1", "3B00"},       // and by the SS3 form
      {"M-x", "2D00"},      // Alt-letter by the ESC prefix
      {"C-Left", "7300"},   // Ctrl-arrow by the modifier parameter
      {"BTab", "0F00"},     // Shift-Tab
      {"C-PPage", "8400"},  // Ctrl-PgUp on the editing keypad
      {"BSpace", "0E08"},   // Backspace sent as 7Fh
      {"Escape", "011B"},   // a lone Esc after the escape delay
      {"~", "297E"},        // UTF-8 typing below 80h as its code page 437 code
      {"a", "1E61"},
  };
  int n = 0;
  for (const auto& k : keys) {
    tmux(std::string("send-keys -t 0 '") + k.key + "'");
    std::string want = "key " + std::string(k.word) + " #" + std::to_string(++n);
    EXPECT_TRUE(eventually([&] { return row(2) == want; })) << k.key << ": " << row(2);
  }
  // é is 130 in code page 437, the key code of F3: refused, so the next key
  // typed is the next to arrive.
  tmux("send-keys -t 0 'é' 'b'");
  const std::string want = "key 3062 #" + std::to_string(++n);
  EXPECT_TRUE(eventually([&] { return row(2) == want; })) << row(2);
  // The cursor stands where the probe put it, on the row of the key words.
  EXPECT_EQ(tmux("display -p '#{cursor_x},#{cursor_y},#{cursor_flag}'"), "14,2,1\n");
}

TEST_F(Terminal, WaitingForAKeyTakesNoProcessorTime) {
  start_and_wait("LC_ALL=C.UTF-8");
  auto ticks = [&] {
    std::string stat = read_file("/proc/" + std::to_string(probe_pid()) + "/stat");
    std::istringstream in(stat.substr(stat.rfind(')') + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && in >> field; ++i) {
      if (i == 14) utime = std::stol(field);
      if (i == 15) stime = std::stol(field);
    }
    return utime + stime;
  };
  long before = ticks();
  std::this_thread::sleep_for(std::chrono::seconds(1));
  EXPECT_LT(ticks() - before, 5);
}

TEST_F(Terminal, EndingRestoresTheTerminalAndLeavesTheLastScreen) {
  constexpr const char* hidden = "key 2368 #1";  // the last key before a signal
  constexpr const char* ended = "key 011B #3";   // the last key of a program that ends itself
  struct {
    int sig;           // sent to the probe, 0 for none
    const char* keys;  // typed then, for tmux's send-keys
    int status;
    const char* last_key;
    const char* prelude;  // shell lines before the probe starts
    int width = 80, height = 25;
  } const endings[] = {
      // the program ends and finishes the screen
      {0, "Escape Escape", 0, ended, ""},
      // a crash in the program: the fault's own signal, not one of ours
      {0, "S", 128 + SIGSEGV, hidden, ""},
      // abort(), as a failed assertion ends
      {0, "A", 128 + SIGABRT, hidden, ""},
      // the terminal's session hung up
      {SIGHUP, "", 128 + SIGHUP, hidden, ""},
      // Ctrl-C: the shell sees the interrupt
      {SIGINT, "", 128 + SIGINT, hidden, ""},
      // Ctrl-\ left the terminal raw
      {SIGQUIT, "", 128 + SIGQUIT, hidden, ""},
      // an illegal instruction's signal sent by kill left the terminal raw
      {SIGILL, "", 128 + SIGILL, hidden, ""},
      // a breakpoint's signal outside a debugger left the terminal raw
      {SIGTRAP, "", 128 + SIGTRAP, hidden, ""},
      // a bus error's signal sent by kill left the terminal raw
      {SIGBUS, "", 128 + SIGBUS, hidden, ""},
      // an arithmetic fault's signal sent by kill left the terminal raw
      {SIGFPE, "", 128 + SIGFPE, hidden, ""},
      // SIGUSR1 left the terminal raw and bright white
      {SIGUSR1, "", 128 + SIGUSR1, hidden, ""},
      // a segmentation fault's signal sent by kill, not raised by a fault
      {SIGSEGV, "", 128 + SIGSEGV, hidden, ""},
      // SIGUSR2 left the terminal raw
      {SIGUSR2, "", 128 + SIGUSR2, hidden, ""},
      // a broken pipe's signal left the terminal raw
      {SIGPIPE, "", 128 + SIGPIPE, hidden, ""},
      // an alarm clock left the terminal raw
      {SIGALRM, "", 128 + SIGALRM, hidden, ""},
      // killed: the handler restores the terminal, then the process dies of the signal
      {SIGTERM, "", 128 + SIGTERM, hidden, ""},
      // a processor time limit reached left the terminal raw
      {SIGXCPU, "", 128 + SIGXCPU, hidden, ""},
      // a file size limit's signal ended the run, where a write past the limit is only a write
      // that failed: it is ignored, and the program goes on to its own end
      {SIGXFSZ, "Escape Escape", 0, ended, ""},
      // a virtual timer left the terminal raw
      {SIGVTALRM, "", 128 + SIGVTALRM, hidden, ""},
      // a profiling timer left the terminal raw
      {SIGPROF, "", 128 + SIGPROF, hidden, ""},
      // a bad system call's signal left the terminal raw
      {SIGSYS, "", 128 + SIGSYS, hidden, ""},
      // input and output possible, a signal that ends a program by default, left it raw
      {SIGIO, "", 128 + SIGIO, hidden, ""},
      // a power failure's signal left the terminal raw
      {SIGPWR, "", 128 + SIGPWR, hidden, ""},
      // a real-time signal left the terminal raw
      {SIGRTMIN, "", 128 + SIGRTMIN, hidden, ""},
      // under nohup the hang-up was caught all the same and ended the program
      {SIGHUP, "Escape Escape", 0, ended, "trap '' HUP"},
      // a file size limit's signal ignored from the start, as a full disk's test has it, ended it
      {SIGXFSZ, "Escape Escape", 0, ended, "trap '' XFSZ"},
      // at 60 columns each row of the last screen took two lines, 80 cells wide, and a row
      // longer than the width broke mid-word; the same left by a signal's handler
      {0, "Escape Escape", 0, ended, "", 60, 20},
      {SIGINT, "", 128 + SIGINT, hidden, "", 60, 20},
  };
  for (const auto& e : endings) {
    SCOPED_TRACE(std::string(e.sig ? strsignal(e.sig) : e.keys) + " " + e.prelude + " " +
                 std::to_string(e.width) + "x" + std::to_string(e.height));
    start("LC_ALL=C.UTF-8", "", e.width, e.height, e.prelude);
    ASSERT_TRUE(eventually([&] { return screen().find("bottom") != std::string::npos; }))
        << screen();
    // The cursor hidden first, so that its coming back shows.
    tmux("send-keys -t 0 h");
    ASSERT_TRUE(eventually([&] { return tmux("display -p '#{cursor_flag}'") == "0\n"; }));
    if (e.sig) kill(probe_pid(), e.sig);
    if (*e.keys) tmux(std::string("send-keys -t 0 ") + e.keys);
    ASSERT_TRUE(eventually([&] { return !read_file(dir_.path() / "stty").empty(); }));
    EXPECT_EQ(status(), std::to_string(e.status) + "\n");
    std::string modes = read_file(dir_.path() / "stty");
    EXPECT_TRUE(has_word(modes, "icanon") && has_word(modes, "echo")) << modes;
    EXPECT_EQ(tmux("display -p '#{cursor_flag}'"), "1\n");
    // The last screen stays on the normal screen, as after a DOS program: a line a row, without
    // its blank tail, the text past the width on a line of its own.
    const std::string left = screen(false, true);
    std::string kept = std::string("Corvana terminal probe\n┌─┐█é\n") + e.last_key +
                       "\nyellow    blink     under     reverse   hidden    white\n░░▒▒▓▓\n" +
                       std::string(19, '\n') + (e.width >= 76 ? std::string(70, ' ') : "") +
                       "bottom\n";
    EXPECT_NE(left.find(kept), std::string::npos) << left;
    // What the shell writes next is in the terminal's own colours.
    const std::size_t at = left.find("\nended\n");
    EXPECT_NE(at, std::string::npos) << left;
    if (at != std::string::npos) {
      const auto row_of_ended = std::count(left.begin(), left.begin() + at, '\n') + 1;
      EXPECT_EQ(look_of(screen(true, true), static_cast<int>(row_of_ended), "ended"), Look{});
    }
    tmux_.stop();
    std::filesystem::remove(dir_.path() / "stty");
  }
}

// Without UTF-8, line characters in the terminal's own line-drawing set, or
// as ASCII stand-ins where it has none (they were + - | everywhere); the
// light, medium and dark shades three characters apart, a solid block the
// dark one. The screen left at the end shows them the same.
TEST_F(Terminal, WithoutUtf8GlyphsAreTheTerminalsOwn) {
  struct {
    const char* term;
    const char* frame;  // row 1: a corner, a line, a corner, a block, an accented letter
    const char* what;
  } const terminals[] = {
      {"xterm-r5", "+-+#?", "no line-drawing set"},
      {"xterm-256color", "┌─┐#?", "the set shifted in by designating it"},
      {"screen", "┌─┐#?", "the set shifted in by SO, an attribute reset shifting out"},
  };
  for (const auto& t : terminals) {
    SCOPED_TRACE(std::string(t.term) + ": " + t.what);
    start(std::string("LC_ALL=C TERM=") + t.term);
    ASSERT_TRUE(eventually([&] { return row(0) == "Corvana terminal probe"; })) << screen();
    EXPECT_TRUE(eventually([&] { return tmux_.shown()[1] == t.frame; }))
        << ::testing::PrintToString(tmux_.shown());
    EXPECT_EQ(tmux_.shown()[4], "..::##");
    tmux("send-keys -t 0 Escape Escape");
    ASSERT_TRUE(eventually([&] { return status() == "0\n"; })) << screen();
    const std::vector<std::string> left = tmux_.shown(true);
    const auto title = std::find(left.begin(), left.end(), "Corvana terminal probe");
    ASSERT_TRUE(title != left.end() && title + 1 != left.end()) << screen(false, true);
    EXPECT_EQ(title[1], t.frame);
    tmux_.stop();
  }
}

TEST_F(Terminal, MonochromeShowsUnderlineReverseAndInvisible) {
  start_and_wait("LC_ALL=C.UTF-8", "--mono");
  EXPECT_EQ(look_of(screen(true), 3, "yellow"), (Look{7, 0, true}));
  EXPECT_EQ(look_of(screen(true), 3, "under"), (Look{7, 0, false, false, true}));
  EXPECT_EQ(look_of(screen(true), 3, "reverse"), (Look{7, 0, false, false, false, true}));
  EXPECT_EQ(row(3).find("hidden"), std::string::npos);
}

// Each size in turn, resized to at once: the screen repainted for it.
TEST_F(Terminal, TooSmallATerminalShowsANoticeUntilItGrows) {
  start("LC_ALL=C.UTF-8", "", 30, 8);
  auto words = [&] {
    std::string text, line;
    for (std::istringstream in(screen()); std::getline(in, line);) text += line + " ";
    return text;
  };
  const std::string notice =
      "This terminal (30x8) is too small for Corvana: make it at least 40x10, best 80x25, or "
      "press Ctrl-C to stop.";
  ASSERT_TRUE(eventually([&] { return words().find(notice) == 0; })) << screen();
  // A key typed meanwhile is refused with the bell, not carried out unseen.
  tmux("send-keys -t 0 a");
  EXPECT_TRUE(eventually([&] { return tmux_.show("#{window_bell_flag}") == "1"; }));
  tmux("resize-window -t 0 -x 80 -y 25");
  // Nothing written meanwhile is lost.
  EXPECT_TRUE(eventually([&] { return row(0) == "Corvana terminal probe"; })) << screen();
  EXPECT_EQ(row(24), std::string(70, ' ') + "bottom");
  EXPECT_EQ(row(2), "");
  tmux("resize-window -t 0 -x 39 -y 25");
  EXPECT_TRUE(eventually([&] { return words().find("This terminal (39x25)") == 0; })) << screen();
  // The shorter notice, whole in the least terminal it is made for.
  tmux("resize-window -t 0 -x 20 -y 3");
  EXPECT_TRUE(eventually([&] {
    return words() == "Too small: at least 40x10, best 80x25. Ctrl-C stops. ";
  })) << screen();
  tmux("resize-window -t 0 -x 80 -y 25");
  EXPECT_TRUE(eventually([&] { return row(0) == "Corvana terminal probe"; })) << screen();
}

TEST_F(Terminal, ASmallTerminalShowsAWindowThatFollowsTheCursor) {
  const std::string probe_title = "Corvana terminal probe",
                    bottom = std::string(70, ' ') + "bottom";
  // The arrow in reverse video in the last column of row r.
  auto mark_at = [&](int r, const std::string& arrow) {
    const std::string text = row(r);
    const auto columns =
        std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; });
    return columns == 80 && text.size() >= arrow.size() &&
           text.compare(text.size() - arrow.size(), arrow.size(), arrow) == 0 &&
           look_of(screen(true), r, arrow) == Look{0, 7};
  };
  // A terminal whose title nothing would give back at the end.
  start("LC_ALL=C.UTF-8 TERM=tmux-256color", "", 80, 24);
  // The probe's last write leaves the cursor on row 24: rows 1 to 24 show, and an arrow at the
  // top right points at the hidden row above.
  ASSERT_TRUE(eventually([&] { return row(23) == bottom; })) << screen();
  EXPECT_EQ(row(0).find("┌─┐█é"), 0u);
  EXPECT_TRUE(mark_at(0, "↑")) << screen();
  // Back on row 2, which the window holds: it stays where it is.
  tmux("send-keys -t 0 a");
  EXPECT_TRUE(eventually([&] { return row(1) == "key 1E61 #1"; })) << screen();
  EXPECT_EQ(row(23), bottom);
  EXPECT_EQ(tmux_.show("#{cursor_x},#{cursor_y}"), "13,1");
  // The cursor on row 0 takes the window up a row; the mark leaves the cursor's row.
  tmux("send-keys -t 0 t");
  EXPECT_TRUE(eventually([&] { return row(0) == probe_title; })) << screen();
  EXPECT_TRUE(mark_at(1, "↓")) << screen();
  EXPECT_EQ(row(23), "");
  EXPECT_EQ(tmux_.show("#{cursor_x},#{cursor_y}"), "0,0");
  // Smaller still, the notice; then the window again where it was left.
  tmux("resize-window -t 0 -x 80 -y 9");
  EXPECT_TRUE(eventually([&] { return row(0).find("This terminal (80x9)") == 0; })) << screen();
  tmux("resize-window -t 0 -x 80 -y 24");
  EXPECT_TRUE(eventually([&] { return row(0) == probe_title; })) << screen();
  // Short of rows and columns, a mark for each off the cursor's row: only the rows' showed.
  tmux("resize-window -t 0 -x 60 -y 20");
  EXPECT_TRUE(eventually([&] {
    const std::string text = row(1);
    return text.size() > 6 && text.compare(text.size() - 6, 6, "↓→") == 0 &&
           look_of(screen(true), 1, "↓→") == Look{0, 7};
  })) << screen();
}

// The terminal's own title as it was before, during and after: a title of
// ours only where the terminal gives its own back, never an empty one.
TEST_F(Terminal, TheTerminalsOwnTitleIsGivenBack) {
  const std::string own = "my own title",
                    ours = "Corvana: rows 6-25 and columns 7-76 of 80x25 in view";
  struct {
    const char* term;
    bool titled;  // whether the title tells of the hidden part
    const char* what;
  } const terminals[] = {
      {"xterm-256color", true, "an alternate screen that saves the title: the title was emptied"},
      {"tmux-256color", false, "a title that nothing gives back: set, then emptied at the end"},
  };
  for (const auto& t : terminals) {
    SCOPED_TRACE(std::string(t.term) + ": " + t.what);
    start(std::string("LC_ALL=C.UTF-8 TERM=") + t.term, "", 70, 20,
          "printf '\\033]2;" + own + "\\007'");
    const std::string hidden = t.titled ? ours : own;
    auto title_is = [&](const std::string& want) {
      return eventually([&] { return tmux_.show("#{pane_title}") == want; });
    };
    ASSERT_TRUE(eventually([&] { return row(19) == std::string(64, ' ') + "bottom"; })) << screen();
    EXPECT_TRUE(title_is(hidden)) << tmux_.show("#{pane_title}");
    // Large enough, the terminal's own title shows again; a part hidden once more, ours.
    tmux("resize-window -t 0 -x 80 -y 25");
    EXPECT_TRUE(title_is(own)) << tmux_.show("#{pane_title}");
    tmux("resize-window -t 0 -x 70 -y 20");
    EXPECT_TRUE(title_is(hidden)) << tmux_.show("#{pane_title}");
    tmux("send-keys -t 0 Escape Escape");
    ASSERT_TRUE(eventually([&] { return status() == "0\n"; })) << screen();
    EXPECT_TRUE(title_is(own)) << tmux_.show("#{pane_title}");
    tmux_.stop();
  }
}

// The probe on a pseudo-terminal of our own, for what tmux hides: the bytes
// sent to the terminal, and the terminal going away.
class PtyProbe {
 public:
  explicit PtyProbe(unsigned short rows = 25, unsigned short cols = 80) {
    winsize size{rows, cols, 0, 0};
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ == 0) {
      signal(SIGHUP, SIG_IGN);  // as under nohup: the end of input is what it meets
      setenv("TERM", "xterm-256color", 1);
      execl(TERMINAL_PROBE, TERMINAL_PROBE, static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~PtyProbe() {
    if (master_ >= 0) close(master_);
    if (pid_ > 0 && !ended_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  bool started() const { return pid_ > 0; }
  // Reads what the probe sends until `done` holds, or for a long while.
  bool read_until(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + corvana::testing::patience;
    while (!done() && std::chrono::steady_clock::now() < deadline) {
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      char buf[4096];
      ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) break;
      output.append(buf, static_cast<std::size_t>(n));
    }
    return done();
  }
  bool read_until(const std::string& text) {
    return read_until([&] { return output.find(text) != std::string::npos; });
  }
  long bells() const { return std::count(output.begin(), output.end(), '\a'); }
  void type(const std::string& bytes) { (void)!write(master_, bytes.data(), bytes.size()); }
  void send(int sig) { kill(pid_, sig); }
  void hang_up() {
    close(master_);
    master_ = -1;
  }
  // The exit status, or -1 when the probe has not ended.
  int status() {
    int st = 0;
    ended_ = eventually([&] { return waitpid(pid_, &st, WNOHANG) == pid_; });
    return ended_ && WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  }

  std::string output;

 private:
  int master_ = -1;
  pid_t pid_ = -1;
  bool ended_ = false;
};

// A terminal that goes away while the program waits for a key ends the wait
// (the program sees its input end) instead of leaving it spinning.
TEST(TerminalPty, ALostTerminalEndsTheWait) {
  PtyProbe probe;
  ASSERT_TRUE(probe.started());
  ASSERT_TRUE(probe.read_until("probe"));
  probe.hang_up();
  EXPECT_EQ(probe.status(), 3);  // the probe's status for InputClosed
}

// The speaker rings the terminal bell, at most once in 100 ms however many
// tones the program sounds.
TEST(TerminalPty, TonesRingTheBellAtMostTenTimesASecond) {
  PtyProbe probe;
  ASSERT_TRUE(probe.started());
  ASSERT_TRUE(probe.read_until("probe"));
  probe.type("b");  // two tones at once
  ASSERT_TRUE(probe.read_until("key 3062 #1"));
  EXPECT_EQ(probe.bells(), 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  probe.type("b");
  EXPECT_TRUE(probe.read_until([&] { return probe.bells() == 2; }));
}

// The cursor's shape follows the BIOS shape: an underline for shapes that
// start in the lower half of the cell, a block for the others.
TEST(TerminalPty, CursorShapeFollowsTheBiosShape) {
  PtyProbe probe;
  ASSERT_TRUE(probe.started());
  const std::string underline = "\x1b[3 q", block = "\x1b[1 q";
  ASSERT_TRUE(probe.read_until(underline));  // the start shape, lines 6 to 7
  probe.type("i");
  EXPECT_TRUE(probe.read_until(block));
  probe.type("u");
  EXPECT_TRUE(
      probe.read_until([&] { return probe.output.rfind(underline) > probe.output.find(block); }));
}

// The cursor left in the terminal's own default shape (CSI 0 q), not in the
// steady block that xterm's description gives as its cursor's normal shape.
TEST(TerminalPty, EndingGivesTheCursorTheTerminalsDefaultShape) {
  PtyProbe probe;
  ASSERT_TRUE(probe.started());
  ASSERT_TRUE(probe.read_until("probe"));
  probe.type("\x1b");
  ASSERT_TRUE(probe.read_until("key 011B #1"));
  probe.type("\x1b");
  ASSERT_TRUE(probe.read_until("\x1b[?1049l"));
  EXPECT_EQ(probe.status(), 0);
  const std::size_t left = probe.output.rfind("\x1b[?1049l");
  EXPECT_NE(probe.output.rfind("\x1b[0 q", left), std::string::npos);
  EXPECT_LT(probe.output.rfind("\x1b[3 q", left), probe.output.rfind("\x1b[0 q", left));
  EXPECT_EQ(probe.output.find("\x1b[2 q"), std::string::npos);
}

// A stop gives the terminal its own title back with the rest of it (leaving
// the alternate screen restores the title it saved); continued, the program
// sets its own again, which it once took to be still there.
TEST(TerminalPty, AStopGivesBackTheTitleAndAContinueSetsOursAgain) {
  PtyProbe probe(20, 70);
  ASSERT_TRUE(probe.started());
  const std::string ours = "\x1b]2;Corvana: rows 6-25 and columns 7-76 of 80x25 in view\a",
                    leave = "\x1b[?1049l\x1b[23;0;0t", enter = "\x1b[?1049h\x1b[22;0;0t";
  ASSERT_TRUE(probe.read_until(ours));
  probe.send(SIGTSTP);
  ASSERT_TRUE(probe.read_until(leave));
  probe.send(SIGCONT);
  const std::size_t left = probe.output.find(leave);
  EXPECT_TRUE(probe.read_until([&] {
    const std::size_t entered = probe.output.find(enter, left);
    return entered != std::string::npos && probe.output.find(ours, entered) != std::string::npos;
  })) << probe.output.substr(left);
}

}  // namespace
