#include "terminal_front_end.h"

#include <langinfo.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "host/host.h"
#include "screen_writer.h"
#include "terminal_input.h"
#include "terminal_signals.h"

// Last: its capability macros would clash with ordinary names.
#include <term.h>

namespace corvana::host {

using namespace pc;
namespace {

constexpr uint64_t beep_gap_us = 100000;

bool terminal_in_use = false;

// Any tone rings the terminal's bell; this one tells of a refused character.
constexpr double refused_bell_hz = 1000;

// A terminfo string capability as the description has it, empty when the
// terminal lacks it.
std::string raw_capability(const char* name) {
  char* s = tigetstr(name);
  if (!s || s == reinterpret_cast<char*>(-1)) return {};
  return s;
}

// A capability string without its padding ($<5>, $<2*/>).
std::string without_padding(std::string s) {
  for (std::size_t at = 0; (at = s.find("$<", at)) != std::string::npos;) {
    std::size_t end = at + 2;
    while (end < s.size() && std::strchr("0123456789.*/", s[end]) && s[end] != '\0') ++end;
    if (end > at + 2 && end < s.size() && s[end] == '>') {
      s.erase(at, end + 1 - at);
    } else {
      at += 2;
    }
  }
  return s;
}

// Padding is for a terminal on a serial line that cannot stop the sender: a
// description with xon says the terminal stops it itself, and a
// pseudo-terminal has no line speed to pad for (it stops a writer that is
// ahead of the terminal's reader). Set once the description is loaded.
bool pads = true;

// Whether standard output is a pseudo-terminal: Linux numbers their devices
// under majors 136 to 143.
bool on_pseudo_terminal() {
  struct stat st {};
  if (fstat(STDOUT_FILENO, &st) != 0 || !S_ISCHR(st.st_mode)) return false;
  return major(st.st_rdev) >= 136 && major(st.st_rdev) <= 143;
}

// What goes out for a capability string: where the terminal wants padding,
// as the terminal library sends it for the description and the line speed
// (pad characters or nothing); elsewhere none. Never the padding as text.
std::string* padding_sink = nullptr;
int to_padding_sink(int c) {
  padding_sink->push_back(static_cast<char>(c));
  return c;
}
std::string padded(const char* s) {
  std::string out;
  if (!s || !*s) return out;
  if (!pads) return without_padding(s);
  padding_sink = &out;
  tputs(s, 1, to_padding_sink);
  padding_sink = nullptr;
  return out;
}

std::string capability(const char* name) { return padded(raw_capability(name).c_str()); }

std::string with_parameter(const char* name, int n) {
  const std::string cap = raw_capability(name);
  return cap.empty() ? "" : padded(tiparm(cap.c_str(), n));
}

bool has_flag(const char* name) { return tigetflag(name) > 0; }

// The terminal's entry in the terminal database, loaded before anything else
// of the front end and freed after it.
struct TerminalEntry {
  bool utf8 = false;

  TerminalEntry() {
    const bool in = isatty(STDIN_FILENO), out = isatty(STDOUT_FILENO);
    if (!in || !out) {
      throw std::runtime_error(std::string(!in && !out ? "standard input and output are"
                                           : !in       ? "standard input is"
                                                       : "standard output is") +
                               " not a terminal: run it with standard input and output on a "
                               "terminal, or run headless with --keys");
    }
    std::setlocale(LC_CTYPE, "");
    utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    const char* term = std::getenv("TERM");
    if (!term || !*term) throw unusable("TERM is not set");
    int error = 0;
    const bool found = setupterm(nullptr, STDOUT_FILENO, &error) == 0;
    pads = found && !has_flag("xon") && !on_pseudo_terminal();
    // A hard-copy entry (1) is loaded all the same; 0 and -1: none, or no database.
    if (!found || capability("cup").empty()) {
      if (found || error == 1) del_curterm(cur_term);
      throw unusable(
          std::string("TERM=") + term +
          (found || error == 1 ? " cannot place the cursor" : " is not in the terminal database"));
    }
  }
  // What would work instead, after what is wrong.
  static std::runtime_error unusable(const std::string& what) {
    return std::runtime_error(what +
                              ": name the terminal in TERM (TERM=xterm-256color suits most), "
                              "or run headless with --keys");
  }
  ~TerminalEntry() { del_curterm(cur_term); }
  TerminalEntry(const TerminalEntry&) = delete;
  TerminalEntry& operator=(const TerminalEntry&) = delete;
};

// Without UTF-8, frames are drawn in the terminal's own line-drawing set
// where its description gives one.
bool uses_alternate_set(bool utf8) {
  return !utf8 && !raw_capability("acsc").empty() && !raw_capability("smacs").empty() &&
         !raw_capability("rmacs").empty();
}

Capabilities fetch_capabilities(bool utf8) {
  Capabilities c;
  c.plain = capability("sgr0");
  c.bold = capability("bold");
  c.blink = capability("blink");
  c.underline = capability("smul");
  c.reverse = capability("rev");
  const int colours = tigetnum("colors");
  std::string setaf = raw_capability("setaf"), setab = raw_capability("setab");
  if (colours >= 8 && !setaf.empty() && !setab.empty()) {
    c.colours = colours >= 16 ? 16 : 8;
    c.colour = [setaf = std::move(setaf), setab = std::move(setab)](int n, bool background) {
      return padded(tiparm((background ? setab : setaf).c_str(), n));
    };
  }
  c.move = [cup = raw_capability("cup")](int row, int col) {
    return padded(tiparm(cup.c_str(), row, col));
  };
  c.left = capability("cub1");
  const auto by_parameter = [](const char* name) -> std::function<std::string(int)> {
    if (raw_capability(name).empty()) return nullptr;
    return [cap = raw_capability(name)](int n) { return padded(tiparm(cap.c_str(), n)); };
  };
  c.left_by = by_parameter("cub");
  c.right_by = by_parameter("cuf");
  c.column = by_parameter("hpa");
  c.hide_cursor = capability("civis");
  c.show_cursor = capability("cnorm");
  if (!raw_capability("Ss").empty()) {
    c.underline_cursor = with_parameter("Ss", 3);  // blinking, as the PC's cursor
    c.block_cursor = with_parameter("Ss", 1);
  }
  c.clear = capability("clear");
  c.clear_keeps_background = has_flag("bce");
  c.last_cell_scrolls = has_flag("am") && !has_flag("xenl");
  c.wrap_off = capability("rmam");
  c.wrap_on = capability("smam");
  // A title of ours only where the terminal can give its own back: where its
  // alternate screen saves the title on entering (CSI 22;0 t) and restores it
  // on leaving (CSI 23;0 t). Elsewhere the mark in the window tells.
  const std::string smcup = raw_capability("smcup"), rmcup = raw_capability("rmcup");
  const std::size_t save = smcup.find("\x1b[22;0"), restore = rmcup.find("\x1b[23;0");
  if (save != std::string::npos && restore != std::string::npos) {
    if (has_flag("hs") && !raw_capability("tsl").empty() && !raw_capability("fsl").empty()) {
      c.title_start = with_parameter("tsl", 0);
      c.title_end = capability("fsl");
    } else if (has_flag("XT")) {  // a terminal that takes xterm's title sequences
      // Made, not assigned from the literal, which GCC 12 takes for an overlapping copy.
      c.title_start = std::string("\x1b]2;");
      c.title_end = std::string("\a");
    }
    // The terminal's own title back, and saved again for the end: each
    // sequence up to its final t.
    if (!c.title_start.empty()) {
      c.title_off.assign(rmcup, restore, rmcup.find('t', restore) + 1 - restore);
      c.title_off.append(smcup, save, smcup.find('t', save) + 1 - save);
    }
  }
  termios modes{};
  if (tcgetattr(STDOUT_FILENO, &modes) == 0 && (modes.c_oflag & OPOST) && (modes.c_oflag & ONLCR))
    c.line_end = "\n";
  c.glyphs = terminal_glyphs(utf8);
  if (uses_alternate_set(utf8)) {
    use_alternate_set(c, raw_capability("acsc"));
    c.alternate_on = capability("smacs");
    c.alternate_off = capability("rmacs");
    c.alternate_ready = capability("enacs");
    c.plain_leaves_alternate =
        raw_capability("sgr0").find(without_padding(raw_capability("rmacs"))) != std::string::npos;
  }
  return c;
}

}  // namespace

struct TerminalFrontEnd::Terminal {
  // In this order: the entry is needed by all the rest, and the terminal's
  // modes are set before anything is written to it.
  TerminalEntry entry;
  TerminalSignals signals;
  TerminalInput input{entry.utf8, [] { return terminal_keys(raw_capability); }};
  ScreenWriter writer{fetch_capabilities(entry.utf8)};
  std::string bel = capability("bel");
  // Without an alternate screen the program draws on the terminal's own: the
  // last screen is left from the top of a cleared one, rather than below
  // the one drawn from where the cursor stood.
  std::string before_last_screen = raw_capability("rmcup").empty() ? capability("clear") : "";
  std::string out;  // what goes to the terminal in one write
  uint64_t last_beep_us = 0;
  bool beeped = false;
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  Machine* machine = nullptr;
  bool closed = false;
  ShownScreen shown;
  int rows = 24, cols = 80;  // the terminal's size, as last measured

  explicit Terminal(bool centred, bool leaves_screen);
  ~Terminal() { close(); }
  uint64_t now() const {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                     std::chrono::steady_clock::now() - start)
                                     .count());
  }
  void start_over();
  void flush();
  void draw(Machine& m, bool at_rest = false);
  void sleep_us(uint64_t us);
  // Off: leaving the alternate screen shows the terminal's own again, and
  // nothing is written over it.
  bool leaves_last_screen = true;
  void keep_last_screen(const Screen& s) {
    if (!leaves_last_screen) return;
    signals.keep_last_screen(before_last_screen + writer.as_text(s));
  }
  void close();
};

TerminalFrontEnd::Terminal::Terminal(bool centred, bool leaves_screen)
    : leaves_last_screen(leaves_screen) {
  writer.centre(centred);
  // Keys arrive in the keypad's normal mode, which the decoder reads.
  // The cursor goes back to the terminal's own default shape (Ss 0), which
  // Se may not be: xterm's Se is a steady block. Leaving the alternate
  // screen gives back the terminal's title where a title of ours was set.
  const std::string cursor_default =
      raw_capability("Ss").empty() ? capability("Se") : with_parameter("Ss", 0);
  // The line-drawing set is made ready on each entry and shifted out of at
  // the end.
  const bool line_drawing = uses_alternate_set(entry.utf8);
  const TerminalRestore restore{
      cursor_default + capability("cnorm") + capability("sgr0") +
          (line_drawing ? capability("rmacs") : "") + capability("rmkx"),
      capability("rmcup"),
      capability("smcup") + capability("rmkx") + (line_drawing ? capability("enacs") : "")};
  signals.install(restore);
  out += restore.enter;
  start_over();
}

void TerminalFrontEnd::Terminal::close() {
  if (closed) return;
  closed = true;
  signals.give_back(out);
  out.clear();
}

// The terminal is measured and cleared: the next draw writes every cell.
void TerminalFrontEnd::Terminal::start_over() {
  winsize ws{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    rows = ws.ws_row;
    cols = ws.ws_col;
  } else if (tigetnum("lines") > 0 && tigetnum("cols") > 0) {
    rows = tigetnum("lines");
    cols = tigetnum("cols");
  }
  writer.start_over(rows, cols, out);
  // What is typed while the notice shows could only be carried out unseen.
  input.refuse_keys(writer.too_small());
  shown.changed();
}

void TerminalFrontEnd::Terminal::flush() {
  write_to_terminal(out.data(), out.size());
  out.clear();
}

void TerminalFrontEnd::Terminal::draw(Machine& m, bool at_rest) {
  if (closed) return;
  // Resized or continued after a stop: the terminal may have moved or dropped
  // what it showed.
  if (signals.woken()) {
    // Stopped, the terminal left the alternate screen and took its own title back.
    if (signals.continued()) writer.title_given_back();
    start_over();
  }
  // At rest the window may move to a hidden cursor that a frame drew already.
  if (!shown.picture_due(m, at_rest)) return;
  const Screen screen = Screen::of(m);
  writer.show(screen, out, at_rest);
  flush();
  if (!writer.too_small()) keep_last_screen(screen);
}

void TerminalFrontEnd::Terminal::sleep_us(uint64_t us) {
  timespec ts{static_cast<time_t>(us / 1000000), static_cast<long>(us % 1000000) * 1000};
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

TerminalFrontEnd::TerminalFrontEnd(bool centred, bool leaves_last_screen) {
  if (terminal_in_use) throw std::runtime_error("the terminal is already in use");
  t_ = std::make_unique<Terminal>(centred, leaves_last_screen);
  terminal_in_use = true;
}

TerminalFrontEnd::~TerminalFrontEnd() {
  t_.reset();
  terminal_in_use = false;
}

void TerminalFrontEnd::finish(Machine& m) {
  if (t_->closed) return;
  t_->shown.changed();
  t_->draw(m);
  // Also when the terminal was too small to draw it.
  t_->keep_last_screen(Screen::of(m));
  t_->close();
}

uint16_t TerminalFrontEnd::wait_key(Machine& m) {
  if (t_->closed) throw InputClosed{};
  t_->machine = &m;
  for (;;) {
    t_->input.settle_escape();
    if (t_->input.take_refused()) speaker(refused_bell_hz);
    if (std::optional<uint16_t> w = t_->input.take_key()) {
      t_->input.deliver(m);  // the rest is type-ahead
      return *w;
    }
    // What is left of the video time is less than a frame, which no one
    // could see: the screen shows at once.
    t_->shown.take_owed_time();
    t_->draw(m, true);
    t_->input.wait(t_->signals.wake_fd());
  }
}

void TerminalFrontEnd::poll_keys(Machine& m) {
  if (t_->closed) throw InputClosed{};
  t_->machine = &m;
  t_->draw(m);
  t_->input.read_waiting();
  t_->input.settle_escape();
  if (t_->input.take_refused()) speaker(refused_bell_hz);
  t_->input.deliver(m);
}

uint64_t TerminalFrontEnd::now_us() { return t_->now(); }

void TerminalFrontEnd::pass_time(uint64_t us) {
  if (t_->machine) t_->draw(*t_->machine);
  t_->sleep_us(us + t_->shown.take_owed_time());
}

void TerminalFrontEnd::pass_video_time(uint64_t us) {
  if (t_->shown.owe_video_time(us)) pass_time(0);
}

void TerminalFrontEnd::speaker(double hz) {
  if (hz <= 0 || t_->closed) return;
  uint64_t now = t_->now();
  if (t_->beeped && now - t_->last_beep_us < beep_gap_us) return;
  if (t_->bel.empty()) {
    write_to_terminal("\a", 1);
  } else {
    write_to_terminal(t_->bel.data(), t_->bel.size());
  }
  t_->beeped = true;
  t_->last_beep_us = now;
}

void TerminalFrontEnd::video_changed(Machine& m) {
  t_->machine = &m;
  t_->shown.changed();
}

}  // namespace corvana::host
