#include "pc/terminal_front_end.h"

// The curses names stay functions, not macros: they would clash with ours.
#define NCURSES_NOMACROS
#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>
#include <wchar.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

#include "pc/key_decoder.h"

// Last: its capability macros would clash with ordinary names.
#include <term.h>

namespace corvana::pc {
namespace {

constexpr int screen_rows = 25, screen_cols = 80;
constexpr std::size_t max_queued_keys = 256;  // beyond this, typing is dropped as a BIOS does
constexpr uint64_t beep_gap_us = 100000;

// What a signal handler needs to put the terminal back: prepared beforehand,
// used with async-signal-safe calls only.
constexpr std::size_t screen_text_bytes = 128 * 1024;
struct Emergency {
  termios saved{};
  bool have_termios = false;
  std::array<char, 512> reset{};  // cursor shape and visibility, attributes, keypad
  std::size_t reset_len = 0;
  std::array<char, 64> leave{};  // out of the alternate screen
  std::size_t leave_len = 0;
  // The last screen drawn, as text with colours, in two buffers so that a
  // handler always finds a whole one.
  std::array<std::array<char, screen_text_bytes>, 2> screen{};
  std::array<std::size_t, 2> screen_len{};
  volatile std::sig_atomic_t ready = -1;
  int wake_fd = -1;
};
Emergency emergency;
bool terminal_in_use = false;

constexpr int fatal_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV,
                                 SIGBUS, SIGFPE,  SIGILL, SIGABRT};
// Every signal whose handling is changed here or by curses, put back at the
// end; the fatal ones first, in the same order.
constexpr int touched_signals[] = {SIGINT, SIGTERM, SIGHUP,  SIGQUIT,  SIGSEGV, SIGBUS,
                                   SIGFPE, SIGILL,  SIGABRT, SIGWINCH, SIGTSTP};

void write_all(int fd, const char* p, std::size_t n) {
  for (int tries = 0; n > 0 && tries < 1000; ++tries) {
    ssize_t w = write(fd, p, n);
    if (w > 0) {
      p += w;
      n -= static_cast<std::size_t>(w);
    } else if (w < 0 && errno != EINTR && errno != EAGAIN) {
      return;
    }
  }
}

void write_last_screen() {
  int r = emergency.ready;
  if (r == 0 || r == 1)
    write_all(STDOUT_FILENO, emergency.screen[r].data(), emergency.screen_len[r]);
}

void on_fatal_signal(int sig) {
  if (emergency.have_termios) tcsetattr(STDIN_FILENO, TCSANOW, &emergency.saved);
  write_all(STDOUT_FILENO, emergency.reset.data(), emergency.reset_len);
  write_all(STDOUT_FILENO, emergency.leave.data(), emergency.leave_len);
  write_last_screen();
  // The handler was reset to the default action: the parent sees the real cause.
  raise(sig);
}

void on_resize_signal(int) {
  int saved_errno = errno;
  char b = 0;
  if (emergency.wake_fd >= 0) (void)!write(emergency.wake_fd, &b, 1);
  errno = saved_errno;
}

// A terminfo string capability, empty when the terminal lacks it.
std::string capability(const char* name) {
  char* s = tigetstr(name);
  if (!s || s == reinterpret_cast<char*>(-1)) return {};
  return s;
}

std::string with_parameter(const std::string& cap, int n) {
  if (cap.empty()) return {};
  const char* s = tiparm(cap.c_str(), n);
  return s ? s : "";
}

template <std::size_t n>
void copy_into(std::array<char, n>& to, std::size_t* len, const std::string& s) {
  *len = std::min(s.size(), to.size());
  std::memcpy(to.data(), s.data(), *len);
}

// A code page 437 glyph in plain ASCII, for terminals that cannot show it.
char ascii_glyph(uint8_t c) {
  if (c >= 0x20 && c < 0x7F) return static_cast<char>(c);
  if (c == 0x00 || c == 0xFF) return ' ';
  if (c == 0xC4 || c == 0xCD) return '-';
  if (c == 0xB3 || c == 0xBA) return '|';
  if (c >= 0xB3 && c <= 0xDA) return '+';
  if ((c >= 0xB0 && c <= 0xB2) || (c >= 0xDB && c <= 0xDF)) return '#';
  return '?';
}

// Curses colour of a PC colour: the PC counts blue, green, red as bits 0..2,
// the terminal red, green, blue.
short curses_colour(int pc) {
  static constexpr short order[] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};
  return static_cast<short>(order[pc & 7] + ((pc & 8) ? 8 : 0));
}

}  // namespace

struct TerminalFrontEnd::Terminal {
  // How one attribute byte looks.
  struct Style {
    attr_t attrs = A_NORMAL;
    short pair = 0;
    bool blank = false;  // monochrome's invisible attributes
    std::string sgr;     // the same look in the screen left behind
  };
  // The cursor as last drawn.
  struct Shown {
    uint8_t page, row, col, start, end, mode;
    bool operator==(const Shown&) const = default;
  };

  SCREEN* screen = nullptr;
  bool utf8 = false;
  int colours = 0;  // 0 (none), 8 (bright by bold) or 16
  KeyDecoder decoder;
  std::vector<uint16_t> decoded;
  std::deque<uint16_t> keys;
  uint64_t escape_delay_us = 25000;
  uint64_t last_byte_us = 0;
  uint64_t last_beep_us = 0;
  bool beeped = false;
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  Machine* machine = nullptr;
  bool dirty = true, too_small = false, closed = false;
  Shown shown{};
  int shape = 0;  // 1 underline, 2 block, 0 not set yet
  int wake[2] = {-1, -1};
  std::array<wchar_t, 256> wide{};
  std::array<char, 256> narrow{};
  std::array<std::string, 256> glyph_text;
  std::array<std::array<Style, 256>, 2> styles;  // [monochrome][attribute]
  std::string underline_cursor, block_cursor, sgr0;
  std::array<struct sigaction, std::size(touched_signals)> old_actions{};

  Terminal();
  ~Terminal() { close(); }
  uint64_t now() const {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                     std::chrono::steady_clock::now() - start)
                                     .count());
  }
  int pair_number(int fg, int bg) const;
  Style make_style(uint8_t attr, bool mono) const;
  void setup_colours();
  void setup_glyphs();
  void setup_restore_strings();
  void install_signals();
  void draw(Machine& m);
  void paint(Machine& m);
  void notice();
  void take_resize();
  void keep_last_screen(const Machine& m);
  void read_input();
  void wait_input(int timeout_ms);
  void settle_escape();
  int escape_wait_ms() const;
  void deliver(Machine& m);
  void close();
};

TerminalFrontEnd::Terminal::Terminal() {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    throw std::runtime_error("standard input and output are not a terminal");
  }
  std::setlocale(LC_CTYPE, "");
  utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  decoder = KeyDecoder(utf8);
  if (const char* d = std::getenv("ESCDELAY")) {
    char* end = nullptr;
    long ms = std::strtol(d, &end, 10);
    if (end != d && ms >= 0 && ms <= 10000) escape_delay_us = static_cast<uint64_t>(ms) * 1000;
  }
  emergency.have_termios = tcgetattr(STDIN_FILENO, &emergency.saved) == 0;
  for (std::size_t i = 0; i < std::size(touched_signals); ++i) {
    sigaction(touched_signals[i], nullptr, &old_actions[i]);
  }
  if (pipe2(wake, O_NONBLOCK | O_CLOEXEC) != 0) throw std::runtime_error("cannot make a pipe");
  screen = newterm(nullptr, stdout, stdin);
  if (!screen) {
    ::close(wake[0]);
    ::close(wake[1]);
    const char* term = std::getenv("TERM");
    throw std::runtime_error(std::string("cannot use the terminal (TERM=") + (term ? term : "") +
                             ")");
  }
  set_term(screen);
  // Signals stay on (Ctrl-C interrupts); keys arrive unchanged as bytes.
  cbreak();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, FALSE);
  typeahead(-1);  // a refresh is never cut short by typing
  setup_colours();
  setup_glyphs();
  setup_restore_strings();
  for (int mono = 0; mono < 2; ++mono) {
    for (int a = 0; a < 256; ++a) styles[mono][a] = make_style(static_cast<uint8_t>(a), mono);
  }
  emergency.wake_fd = wake[1];
  emergency.ready = -1;
  install_signals();
  too_small = LINES < screen_rows || COLS < screen_cols;
  werase(stdscr);
}

void TerminalFrontEnd::Terminal::close() {
  if (closed) return;
  closed = true;
  // Keep the signals away until the terminal is back and their old handling is.
  sigset_t block, previous;
  sigemptyset(&block);
  for (int sig : touched_signals) sigaddset(&block, sig);
  sigprocmask(SIG_BLOCK, &block, &previous);
  for (std::size_t i = 0; i < std::size(touched_signals); ++i) {
    sigaction(touched_signals[i], &old_actions[i], nullptr);
  }
  endwin();
  write_all(STDOUT_FILENO, emergency.reset.data(), emergency.reset_len);
  write_last_screen();
  delscreen(screen);
  screen = nullptr;
  emergency.ready = -1;
  emergency.have_termios = false;
  emergency.wake_fd = -1;
  ::close(wake[0]);
  ::close(wake[1]);
  sigprocmask(SIG_SETMASK, &previous, nullptr);
}

// The pair of a foreground and background. A terminal of 64 pairs has one
// too few for 8 by 8; the pair it lacks is given to magenta on brown, which
// is drawn reversed instead.
int TerminalFrontEnd::Terminal::pair_number(int fg, int bg) const {
  int index = bg * colours + fg;
  if (colours == 8 && (index == 63 || index == 53)) index = 116 - index;
  return index + 1;
}

void TerminalFrontEnd::Terminal::setup_colours() {
  if (!has_colors() || start_color() != OK) return;
  colours = (COLORS >= 16 && COLOR_PAIRS > 128) ? 16 : 8;
  for (int bg = 0; bg < 8; ++bg) {
    for (int fg = 0; fg < colours; ++fg) {
      int n = pair_number(fg, bg);
      if (n < COLOR_PAIRS) init_pair(static_cast<short>(n), curses_colour(fg), curses_colour(bg));
    }
  }
}

TerminalFrontEnd::Terminal::Style TerminalFrontEnd::Terminal::make_style(uint8_t a,
                                                                         bool mono) const {
  Style s;
  int fg = -1, bg = -1;
  if (mono || colours == 0) {
    // As a monochrome monitor shows them.
    s.blank = (a & 0x77) == 0;
    if ((a & 0x77) == 0x70) {
      s.attrs |= A_REVERSE;
    } else if ((a & 0x77) == 0x01) {
      s.attrs |= A_UNDERLINE;
    }
    if ((a & 0x08) && !s.blank) s.attrs |= A_BOLD;
    if (colours) fg = 7, bg = 0;
  } else {
    fg = a & 0x0F;
    bg = (a >> 4) & 0x07;
    if (colours == 8 && (fg & 8)) {
      s.attrs |= A_BOLD;
      fg &= 7;
    }
  }
  if (a & 0x80) s.attrs |= A_BLINK;
  if (fg >= 0) {
    int n = pair_number(fg, bg);
    if (n >= COLOR_PAIRS && fg < 8) {
      std::swap(fg, bg);
      n = pair_number(fg, bg);
      s.attrs |= A_REVERSE;
    }
    if (n < COLOR_PAIRS) {
      s.pair = static_cast<short>(n);
    } else {
      fg = -1;
    }
  }
  s.sgr = sgr0;
  if (s.attrs & A_BOLD) s.sgr += capability("bold");
  if (s.attrs & A_BLINK) s.sgr += capability("blink");
  if (s.attrs & A_UNDERLINE) s.sgr += capability("smul");
  if (s.attrs & A_REVERSE) s.sgr += capability("rev");
  if (fg >= 0) {
    s.sgr += with_parameter(capability("setaf"), curses_colour(fg));
    s.sgr += with_parameter(capability("setab"), curses_colour(bg));
  }
  return s;
}

void TerminalFrontEnd::Terminal::setup_glyphs() {
  for (int c = 0; c < 256; ++c) {
    auto b = static_cast<uint8_t>(c);
    narrow[b] = ascii_glyph(b);
    wide[b] = static_cast<unsigned char>(narrow[b]);
    glyph_text[b] = std::string(1, narrow[b]);
    if (!utf8 || c == 0) continue;
    char32_t u = cp437_to_unicode(b);
    bool control = u < 0x20 || (u >= 0x7F && u < 0xA0);
    if (!control && wcwidth(static_cast<wchar_t>(u)) == 1) {
      wide[b] = static_cast<wchar_t>(u);
      glyph_text[b] = cp437_utf8(b);
    }
  }
}

void TerminalFrontEnd::Terminal::setup_restore_strings() {
  sgr0 = capability("sgr0");
  std::string ss = capability("Ss");
  if (!ss.empty()) {
    underline_cursor = with_parameter(ss, 3);  // blinking, as the PC's cursor
    block_cursor = with_parameter(ss, 1);
  }
  copy_into(emergency.reset, &emergency.reset_len,
            capability("Se") + capability("cnorm") + sgr0 + capability("rmkx"));
  copy_into(emergency.leave, &emergency.leave_len, capability("rmcup"));
}

void TerminalFrontEnd::Terminal::install_signals() {
  struct sigaction sa {};
  sigemptyset(&sa.sa_mask);
  sa.sa_handler = on_fatal_signal;
  sa.sa_flags = SA_RESETHAND | SA_NODEFER;
  // A signal ignored from the start (nohup) stays ignored; the fatal ones lead
  // the list of saved actions.
  for (std::size_t i = 0; i < std::size(fatal_signals); ++i) {
    if (old_actions[i].sa_handler != SIG_IGN) sigaction(fatal_signals[i], &sa, nullptr);
  }
  sa.sa_handler = on_resize_signal;
  sa.sa_flags = SA_RESTART;
  sigaction(SIGWINCH, &sa, nullptr);
}

void TerminalFrontEnd::Terminal::take_resize() {
  char b[64];
  bool resized = false;
  while (read(wake[0], b, sizeof b) > 0) resized = true;
  if (!resized) return;
  winsize ws{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    resizeterm(ws.ws_row, ws.ws_col);
  }
  too_small = LINES < screen_rows || COLS < screen_cols;
  // The terminal may have moved or dropped what it showed: paint it all anew.
  werase(stdscr);
  clearok(curscr, TRUE);
  dirty = true;
}

void TerminalFrontEnd::Terminal::draw(Machine& m) {
  if (closed) return;
  take_resize();
  const Cursor& c = m.cursor[m.active_page % page_count];
  Shown now{m.active_page, c.row, c.col, m.cursor_start, m.cursor_end, m.mode};
  if (now != shown) dirty = true;
  if (!dirty) return;
  dirty = false;
  shown = now;
  if (too_small) {
    notice();
  } else {
    paint(m);
  }
}

void TerminalFrontEnd::Terminal::notice() {
  werase(stdscr);
  mvwaddnstr(stdscr, 0, 0, "Corvana needs a terminal of at least 80x25", COLS);
  char size[64];
  std::snprintf(size, sizeof size, "This one is %dx%d", COLS, LINES);
  mvwaddnstr(stdscr, 1, 0, size, COLS);
  curs_set(0);
  wrefresh(stdscr);
}

void TerminalFrontEnd::Terminal::paint(Machine& m) {
  const bool mono = m.mode == 7;
  for (int r = 0; r < screen_rows; ++r) {
    for (int col = 0; col < screen_cols; ++col) {
      const Style& s = styles[mono][m.attr_at(r, col)];
      uint8_t ch = s.blank ? ' ' : m.char_at(r, col);
      if (utf8) {
        wchar_t text[2] = {wide[ch], 0};
        cchar_t cell;
        setcchar(&cell, text, s.attrs, s.pair, nullptr);
        mvwadd_wch(stdscr, r, col, &cell);
      } else {
        mvwaddch(stdscr, r, col,
                 static_cast<chtype>(static_cast<unsigned char>(narrow[ch])) | s.attrs |
                     COLOR_PAIR(s.pair));
      }
    }
  }
  const Cursor& c = m.cursor[m.active_page % page_count];
  const bool hidden = (m.cursor_start & 0x20) || c.row >= screen_rows || c.col >= screen_cols;
  if (hidden) curs_set(0);
  wmove(stdscr, hidden ? 0 : c.row, hidden ? 0 : c.col);
  wrefresh(stdscr);
  if (!hidden) {
    curs_set(1);
    // Underline and thick kinds start in the lower half of the cell.
    int want = (m.cursor_start & 0x1F) >= (mono ? 10 : 5) ? 1 : 2;
    if (want != shape && !underline_cursor.empty()) {
      const std::string& s = want == 1 ? underline_cursor : block_cursor;
      write_all(STDOUT_FILENO, s.data(), s.size());
      shape = want;
    }
  }
  keep_last_screen(m);
}

// Renders the screen as text with colours into the buffer that a handler
// does not read, then makes it the one to read.
void TerminalFrontEnd::Terminal::keep_last_screen(const Machine& m) {
  const int next = emergency.ready == 0 ? 1 : 0;
  std::array<char, screen_text_bytes>& out = emergency.screen[next];
  std::size_t len = 0;
  auto put = [&](const std::string& s) {
    std::size_t n = std::min(s.size(), out.size() - len);
    std::memcpy(out.data() + len, s.data(), n);
    len += n;
  };
  const bool mono = m.mode == 7;
  for (int r = 0; r < screen_rows; ++r) {
    int last = -1;
    for (int col = 0; col < screen_cols; ++col) {
      const uint8_t a = m.attr_at(r, col);
      const Style& s = styles[mono][a];
      if (a != last) put(s.sgr);
      last = a;
      put(s.blank ? std::string(" ") : glyph_text[m.char_at(r, col)]);
    }
    // Attributes off before the line ends, so no colour runs on past the row.
    put(sgr0);
    put("\r\n");
  }
  emergency.screen_len[next] = len;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  emergency.ready = next;
}

void TerminalFrontEnd::Terminal::read_input() {
  std::array<uint8_t, 512> buf;
  ssize_t n = read(STDIN_FILENO, buf.data(), buf.size());
  if (n == 0) throw InputClosed{};
  if (n < 0) {
    if (errno == EINTR || errno == EAGAIN) return;
    throw InputClosed{};
  }
  decoded.clear();
  decoder.feed(buf.data(), static_cast<std::size_t>(n), decoded);
  for (uint16_t w : decoded) {
    if (keys.size() < max_queued_keys) keys.push_back(w);
  }
  last_byte_us = now();
}

// Sleeps in poll(2) until input, a resize or the timeout (-1: none).
void TerminalFrontEnd::Terminal::wait_input(int timeout_ms) {
  pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {wake[0], POLLIN, 0}};
  int r = poll(fds, 2, timeout_ms);
  if (r < 0) {
    if (errno == EINTR) return;
    throw InputClosed{};
  }
  if (fds[0].revents & POLLNVAL) throw InputClosed{};
  if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) read_input();
}

void TerminalFrontEnd::Terminal::settle_escape() {
  if (!decoder.pending() || now() - last_byte_us < escape_delay_us) return;
  decoded.clear();
  decoder.timeout(decoded);
  for (uint16_t w : decoded) {
    if (keys.size() < max_queued_keys) keys.push_back(w);
  }
}

int TerminalFrontEnd::Terminal::escape_wait_ms() const {
  if (!decoder.pending()) return -1;
  uint64_t waited = now() - last_byte_us;
  if (waited >= escape_delay_us) return 0;
  return static_cast<int>((escape_delay_us - waited + 999) / 1000);
}

void TerminalFrontEnd::Terminal::deliver(Machine& m) {
  while (!keys.empty() && m.push_key(keys.front())) keys.pop_front();
}

TerminalFrontEnd::TerminalFrontEnd() {
  if (terminal_in_use) throw std::runtime_error("the terminal is already in use");
  t_ = std::make_unique<Terminal>();
  terminal_in_use = true;
}

TerminalFrontEnd::~TerminalFrontEnd() {
  t_.reset();
  terminal_in_use = false;
}

void TerminalFrontEnd::finish(Machine& m) {
  if (t_->closed) return;
  t_->dirty = true;
  t_->draw(m);
  t_->keep_last_screen(m);  // also when the terminal was too small to draw it
  t_->close();
}

uint16_t TerminalFrontEnd::wait_key(Machine& m) {
  if (t_->closed) throw InputClosed{};
  t_->machine = &m;
  for (;;) {
    t_->settle_escape();
    if (!t_->keys.empty()) {
      uint16_t w = t_->keys.front();
      t_->keys.pop_front();
      t_->deliver(m);  // the rest is type-ahead
      return w;
    }
    t_->draw(m);
    t_->wait_input(t_->escape_wait_ms());
  }
}

void TerminalFrontEnd::poll_keys(Machine& m) {
  if (t_->closed) throw InputClosed{};
  t_->machine = &m;
  t_->draw(m);
  for (int reads = 0; reads < 16 && t_->keys.size() < max_queued_keys; ++reads) {
    pollfd fd{STDIN_FILENO, POLLIN, 0};
    if (poll(&fd, 1, 0) <= 0) break;
    if (fd.revents & POLLNVAL) throw InputClosed{};
    t_->read_input();
  }
  t_->settle_escape();
  t_->deliver(m);
}

uint64_t TerminalFrontEnd::now_us() { return t_->now(); }

void TerminalFrontEnd::pass_time(uint64_t us) {
  if (t_->machine) t_->draw(*t_->machine);
  timespec ts{static_cast<time_t>(us / 1000000), static_cast<long>(us % 1000000) * 1000};
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

void TerminalFrontEnd::speaker(double hz) {
  if (hz <= 0 || t_->closed) return;
  uint64_t now = t_->now();
  if (t_->beeped && now - t_->last_beep_us < beep_gap_us) return;
  beep();
  t_->beeped = true;
  t_->last_beep_us = now;
}

void TerminalFrontEnd::video_changed(Machine& m) {
  t_->machine = &m;
  t_->dirty = true;
}

}  // namespace corvana::pc
