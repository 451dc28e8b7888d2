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

namespace {

using corvana::testing::read_file;

// Real time: the terminal and the probe run on their own.
bool eventually(const std::function<bool()>& done) {
  for (int i = 0; i < 250; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return done();
}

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
    if (std::system("command -v tmux >/dev/null 2>&1") != 0) {
      GTEST_SKIP() << "tmux is missing: the terminal front end is not tested";
    }
    socket_ = "corvana-test-" + std::to_string(getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
  }
  void TearDown() override {
    if (started_) tmux("kill-server");
  }

  // Runs the probe in a new window; when it ends, its exit status and the
  // terminal modes it left are written to files.
  void start(const std::string& env, const std::string& args = "", int width = 80,
             int height = 25) {
    std::ofstream script(dir_.path() / "run.sh");
    // No core file from the crash cases.
    script << "ulimit -c 0\n"
           << "env TERM=xterm-256color ESCDELAY=25 " << env << " '" << TERMINAL_PROBE << "' "
           << args << " --pid '" << (dir_.path() / "pid").string() << "'\n"
           << "echo $? > '" << (dir_.path() / "status").string() << "'\n"
           << "stty -a > '" << (dir_.path() / "stty").string() << "'\n"
           << "sleep 600\n";
    script.close();
    started_ = true;
    ++sessions_;
    tmux("new-session -d -x " + std::to_string(width) + " -y " + std::to_string(height) +
         " \"sh '" + (dir_.path() / "run.sh").string() + "'\"");
  }
  void start_and_wait(const std::string& env, const std::string& args = "") {
    start(env, args);
    ASSERT_TRUE(eventually([&] { return row(0) == "Corvana terminal probe"; })) << screen();
  }

  std::string tmux(const std::string& args) {
    std::string cmd = "LC_ALL=C.UTF-8 tmux -u -L " + socket_ + "-" + std::to_string(sessions_) +
                      " -f /dev/null " + args + " 2>&1";
    std::string out;
    if (std::FILE* p = popen(cmd.c_str(), "r")) {
      char buf[4096];
      for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
      pclose(p);
    }
    return out;
  }
  // The window as text; with colours as escape sequences; with the lines
  // scrolled off above.
  std::string screen(bool colours = false, bool history = false) {
    return tmux(std::string("capture-pane -p") + (colours ? " -e" : "") + (history ? " -S -" : ""));
  }
  std::string row(int r) {
    std::istringstream in(screen());
    std::string line;
    for (int i = 0; i <= r && std::getline(in, line); ++i) {
    }
    return line;
  }
  int probe_pid() { return std::atoi(read_file(dir_.path() / "pid").c_str()); }
  std::string status() { return read_file(dir_.path() / "status"); }

  corvana::testing::TempDir dir_;
  std::string socket_;
  bool started_ = false;
  int sessions_ = 0;  // each start has a server of its own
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
    tmux("kill-server");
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
  struct {
    const char* how;
    const char* status;
    const char* last_key;
  } const endings[] = {
      // the program ends and finishes the screen
      {"send-keys -t 0 Escape Escape", "0\n", "key 011B #3"},
      // killed: the handler restores the terminal, then the process dies of the signal
      {"TERM", "143\n", "key 2368 #1"},
      // Ctrl-C: the shell sees the interrupt
      {"INT", "130\n", "key 2368 #1"},
      // the terminal's session hung up
      {"HUP", "129\n", "key 2368 #1"},
      // a crash in the program: the fault's own signal, not one of ours
      {"send-keys -t 0 S", "139\n", "key 2368 #1"},
      // abort(), as a failed assertion ends
      {"send-keys -t 0 A", "134\n", "key 2368 #1"},
  };
  for (const auto& e : endings) {
    SCOPED_TRACE(e.how);
    start_and_wait("LC_ALL=C.UTF-8");
    // The cursor hidden first, so that its coming back shows.
    tmux("send-keys -t 0 h");
    ASSERT_TRUE(eventually([&] { return row(2) == "key 2368 #1"; }));
    ASSERT_TRUE(eventually([&] { return tmux("display -p '#{cursor_flag}'") == "0\n"; }));
    if (std::string(e.how).find(' ') != std::string::npos) {
      tmux(e.how);
    } else {
      std::system(("kill -" + std::string(e.how) + " " + std::to_string(probe_pid())).c_str());
    }
    ASSERT_TRUE(eventually([&] { return !read_file(dir_.path() / "stty").empty(); }));
    EXPECT_EQ(status(), e.status);
    std::string modes = read_file(dir_.path() / "stty");
    EXPECT_TRUE(has_word(modes, "icanon") && has_word(modes, "echo")) << modes;
    EXPECT_EQ(tmux("display -p '#{cursor_flag}'"), "1\n");
    // The last screen stays on the normal screen, as after a DOS program.
    std::string left = screen(false, true);
    EXPECT_NE(left.find(std::string("Corvana terminal probe\n┌─┐█é\n") + e.last_key),
              std::string::npos)
        << left;
    tmux("kill-server");
    std::filesystem::remove(dir_.path() / "stty");
  }
}

TEST_F(Terminal, WithoutUtf8GlyphsFallBackToAscii) {
  start_and_wait("LC_ALL=C");
  EXPECT_EQ(row(1), "+-+#?");
}

TEST_F(Terminal, MonochromeShowsUnderlineReverseAndInvisible) {
  start_and_wait("LC_ALL=C.UTF-8", "--mono");
  EXPECT_EQ(look_of(screen(true), 3, "yellow"), (Look{7, 0, true}));
  EXPECT_EQ(look_of(screen(true), 3, "under"), (Look{7, 0, false, false, true}));
  EXPECT_EQ(look_of(screen(true), 3, "reverse"), (Look{7, 0, false, false, false, true}));
  EXPECT_EQ(row(3).find("hidden"), std::string::npos);
}

TEST_F(Terminal, TooSmallATerminalShowsANoticeUntilItGrows) {
  start("LC_ALL=C.UTF-8", "", 60, 20);
  ASSERT_TRUE(eventually([&] { return row(0) == "Corvana needs a terminal of at least 80x25"; }))
      << screen();
  EXPECT_EQ(row(1), "This one is 60x20");
  tmux("resize-window -t 0 -x 80 -y 25");
  // Nothing written meanwhile is lost.
  EXPECT_TRUE(eventually([&] { return row(0) == "Corvana terminal probe"; })) << screen();
  EXPECT_EQ(row(24), std::string(70, ' ') + "bottom");
}

// The probe on a pseudo-terminal of our own, for what tmux hides: the bytes
// sent to the terminal, and the terminal going away.
class PtyProbe {
 public:
  PtyProbe() {
    winsize size{25, 80, 0, 0};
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
  // Reads what the probe sends until `done` holds, or for a while.
  bool read_until(const std::function<bool()>& done) {
    for (int i = 0; i < 250 && !done(); ++i) {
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

}  // namespace
