#include "terminal_front_end.h"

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

#include "key_decoder.h"

// Last: its capability macros would clash with ordinary names.
#include <term.h>

namespace corvana::host {

using namespace pc;
namespace {

constexpr int screen_rows = 25, screen_cols = 80;
constexpr std::size_t screen_cells = screen_rows * screen_cols;
constexpr std::size_t max_queued_keys = 256;  // beyond this, typing is dropped as a BIOS does
constexpr uint64_t beep_gap_us = 100000;
// A terminal shows at most about sixty pictures a second: the paced video
// writes of one such frame are drawn together, then their time is slept.
constexpr uint64_t frame_us = 1000000 / 60;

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
  std::array<char, 64> enter{};  // into the alternate screen, after a stop
  std::size_t enter_len = 0;
  termios ours{};  // the modes the program runs in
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
  remove_unfinished_files();
  // The handler was reset to the default action: the parent sees the real cause.
  raise(sig);
}

// Wakes the key wait: the terminal must be measured and painted anew.
void wake_up() {
  char b = 0;
  if (emergency.wake_fd >= 0) (void)!write(emergency.wake_fd, &b, 1);
}

void on_resize_signal(int) {
  int saved_errno = errno;
  wake_up();
  errno = saved_errno;
}

// Ctrl-Z: the terminal goes back to the shell while the program is stopped,
// and is taken over again when it continues.
void on_stop_signal(int sig) {
  int saved_errno = errno;
  if (emergency.have_termios) tcsetattr(STDIN_FILENO, TCSANOW, &emergency.saved);
  write_all(STDOUT_FILENO, emergency.reset.data(), emergency.reset_len);
  write_all(STDOUT_FILENO, emergency.leave.data(), emergency.leave_len);
  struct sigaction stop {
  }, ours{};
  sigemptyset(&stop.sa_mask);
  stop.sa_handler = SIG_DFL;
  sigaction(sig, &stop, &ours);
  raise(sig);  // stops here until continued
  sigaction(sig, &ours, nullptr);
  tcsetattr(STDIN_FILENO, TCSANOW, &emergency.ours);
  write_all(STDOUT_FILENO, emergency.enter.data(), emergency.enter_len);
  wake_up();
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

// Terminal colour of a PC colour: the PC counts blue, green, red as bits
// 0..2, the terminal red, green, blue.
int terminal_colour(int pc) {
  static constexpr int order[] = {0, 4, 2, 6, 1, 5, 3, 7};
  return order[pc & 7] + ((pc & 8) ? 8 : 0);
}

// A terminfo flag capability.
bool has_flag(const char* name) { return tigetflag(name) > 0; }

}  // namespace

struct TerminalFrontEnd::Terminal {
  // How one attribute byte looks.
  struct Style {
    bool blank = false;  // monochrome's invisible attributes
    std::string sgr;     // from plain: the terminal's modes and colours for it
  };
  // The cursor as last drawn.
  struct Shown {
    uint8_t page, row, col, start, end, mode;
    bool operator==(const Shown&) const = default;
  };
  // What one cell of the terminal shows: the character, the attribute and
  // the monochrome bit; `unknown` until written.
  static constexpr uint32_t unknown = 0xFFFFFFFF;
  static uint32_t cell_key(uint8_t ch, uint8_t attr, bool mono) {
    return static_cast<uint32_t>(ch | attr << 8 | (mono ? 1u << 16 : 0u));
  }

  bool utf8 = false;
  int colours = 0;  // 0 (none), 8 (bright by bold) or 16
  int term_rows = 24, term_cols = 80;
  KeyDecoder decoder;
  std::vector<uint16_t> decoded;
  std::deque<uint16_t> keys;
  uint64_t escape_delay_us = 25000;
  uint64_t last_byte_us = 0;
  uint64_t last_beep_us = 0;
  uint64_t video_debt_us = 0;  // paced video time not slept yet
  bool beeped = false;
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  Machine* machine = nullptr;
  bool dirty = true, too_small = false, closed = false;
  Shown shown{};
  int shape = 0;  // 1 underline, 2 block, 0 not set yet
  int wake[2] = {-1, -1};
  std::array<std::string, 256> glyph_text;
  std::array<std::array<Style, 256>, 2> styles;  // [monochrome][attribute]
  std::string underline_cursor, block_cursor, sgr0;
  std::string cup, back, civis, cnorm, clear, bel, rmam, smam;
  bool last_cell_scrolls = false;  // auto margins that wrap at once
  // The terminal as this side last left it: its cells, where its cursor is
  // (-1: not known), the style it writes in, whether the cursor shows.
  std::array<uint32_t, screen_cells> on_screen{};
  int at_row = -1, at_col = -1;
  uint32_t style_now = unknown;
  int cursor_shows = -1;
  std::string out;  // what goes to the terminal in one write
  std::array<struct sigaction, std::size(touched_signals)> old_actions{};

  Terminal();
  ~Terminal() { close(); }
  uint64_t now() const {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                     std::chrono::steady_clock::now() - start)
                                     .count());
  }
  Style make_style(uint8_t attr, bool mono) const;
  void setup_colours();
  void setup_glyphs();
  void setup_strings();
  void install_signals();
  void measure();
  void forget_screen();
  void move_to(int row, int col);
  void skip_to(int row, int col);
  void show_cursor(bool on);
  void flush();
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
  void sleep_us(uint64_t us);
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
  int error = 0;
  if (setupterm(nullptr, STDOUT_FILENO, &error) != 0 || capability("cup").empty()) {
    if (error == 1) del_curterm(cur_term);
    const char* term = std::getenv("TERM");
    throw std::runtime_error(std::string("cannot use the terminal (TERM=") + (term ? term : "") +
                             ")");
  }
  emergency.have_termios = tcgetattr(STDIN_FILENO, &emergency.saved) == 0;
  for (std::size_t i = 0; i < std::size(touched_signals); ++i) {
    sigaction(touched_signals[i], nullptr, &old_actions[i]);
  }
  if (pipe2(wake, O_NONBLOCK | O_CLOEXEC) != 0) {
    del_curterm(cur_term);
    throw std::runtime_error("cannot make a pipe");
  }
  // Signals stay on (Ctrl-C interrupts); keys arrive unchanged as bytes.
  emergency.ours = emergency.saved;
  emergency.ours.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  emergency.ours.c_iflag &= ~static_cast<tcflag_t>(ICRNL);
  emergency.ours.c_cc[VMIN] = 1;
  emergency.ours.c_cc[VTIME] = 0;
  if (emergency.have_termios) tcsetattr(STDIN_FILENO, TCSANOW, &emergency.ours);
  setup_colours();
  setup_glyphs();
  setup_strings();
  for (int mono = 0; mono < 2; ++mono) {
    for (int a = 0; a < 256; ++a) styles[mono][a] = make_style(static_cast<uint8_t>(a), mono);
  }
  emergency.wake_fd = wake[1];
  emergency.ready = -1;
  install_signals();
  out.append(emergency.enter.data(), emergency.enter_len);
  measure();
  forget_screen();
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
  flush();
  write_all(STDOUT_FILENO, emergency.reset.data(), emergency.reset_len);
  write_all(STDOUT_FILENO, emergency.leave.data(), emergency.leave_len);
  if (emergency.have_termios) tcsetattr(STDIN_FILENO, TCSADRAIN, &emergency.saved);
  write_last_screen();
  del_curterm(cur_term);
  emergency.ready = -1;
  emergency.have_termios = false;
  emergency.wake_fd = -1;
  ::close(wake[0]);
  ::close(wake[1]);
  sigprocmask(SIG_SETMASK, &previous, nullptr);
}

void TerminalFrontEnd::Terminal::setup_colours() {
  const int n = tigetnum("colors");
  if (n < 8 || capability("setaf").empty() || capability("setab").empty()) return;
  colours = n >= 16 ? 16 : 8;
}

TerminalFrontEnd::Terminal::Style TerminalFrontEnd::Terminal::make_style(uint8_t a,
                                                                         bool mono) const {
  Style s;
  int fg = -1, bg = -1;
  bool bold = false, underline = false, reverse = false;
  if (mono || colours == 0) {
    // As a monochrome monitor shows them.
    s.blank = (a & 0x77) == 0;
    reverse = (a & 0x77) == 0x70;
    underline = (a & 0x77) == 0x01;
    bold = (a & 0x08) && !s.blank;
    if (colours) fg = 7, bg = 0;
  } else {
    fg = a & 0x0F;
    bg = (a >> 4) & 0x07;
    if (colours == 8 && (fg & 8)) {
      bold = true;
      fg &= 7;
    }
  }
  s.sgr = sgr0;
  if (bold) s.sgr += capability("bold");
  if (a & 0x80) s.sgr += capability("blink");
  if (underline) s.sgr += capability("smul");
  if (reverse) s.sgr += capability("rev");
  if (fg >= 0) {
    s.sgr += with_parameter(capability("setaf"), terminal_colour(fg));
    s.sgr += with_parameter(capability("setab"), terminal_colour(bg));
  }
  return s;
}

void TerminalFrontEnd::Terminal::setup_glyphs() {
  for (int c = 0; c < 256; ++c) {
    auto b = static_cast<uint8_t>(c);
    glyph_text[b] = std::string(1, ascii_glyph(b));
    if (!utf8 || c == 0) continue;
    char32_t u = cp437_to_unicode(b);
    bool control = u < 0x20 || (u >= 0x7F && u < 0xA0);
    if (!control && wcwidth(static_cast<wchar_t>(u)) == 1) glyph_text[b] = cp437_utf8(b);
  }
}

void TerminalFrontEnd::Terminal::setup_strings() {
  sgr0 = capability("sgr0");
  cup = capability("cup");
  back = capability("cub1");
  civis = capability("civis");
  cnorm = capability("cnorm");
  clear = capability("clear");
  bel = capability("bel");
  rmam = capability("rmam");
  smam = capability("smam");
  last_cell_scrolls = has_flag("am") && !has_flag("xenl");
  std::string ss = capability("Ss");
  if (!ss.empty()) {
    underline_cursor = with_parameter(ss, 3);  // blinking, as the PC's cursor
    block_cursor = with_parameter(ss, 1);
  }
  copy_into(emergency.reset, &emergency.reset_len,
            capability("Se") + cnorm + sgr0 + capability("rmkx"));
  copy_into(emergency.leave, &emergency.leave_len, capability("rmcup"));
  // Keys arrive in the keypad's normal mode, which the decoder reads.
  copy_into(emergency.enter, &emergency.enter_len, capability("smcup") + capability("rmkx"));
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
  if (old_actions[std::size(touched_signals) - 1].sa_handler != SIG_IGN) {
    sa.sa_handler = on_stop_signal;
    sa.sa_flags = SA_RESTART | SA_NODEFER;
    sigaction(SIGTSTP, &sa, nullptr);
  }
}

void TerminalFrontEnd::Terminal::measure() {
  winsize ws{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    term_rows = ws.ws_row;
    term_cols = ws.ws_col;
  } else if (tigetnum("lines") > 0 && tigetnum("cols") > 0) {
    term_rows = tigetnum("lines");
    term_cols = tigetnum("cols");
  }
  too_small = term_rows < screen_rows || term_cols < screen_cols;
}

// The terminal is cleared and nothing on it is known: the next paint writes
// every cell.
void TerminalFrontEnd::Terminal::forget_screen() {
  out += sgr0;
  out += clear;
  on_screen.fill(unknown);
  at_row = at_col = -1;
  style_now = unknown;
  cursor_shows = -1;
  shape = 0;
  dirty = true;
}

void TerminalFrontEnd::Terminal::move_to(int row, int col) {
  if (row == at_row && col == at_col) return;
  if (row == at_row && col == at_col - 1 && !back.empty()) {
    out += back;
  } else {
    const char* s = tiparm(cup.c_str(), row, col);
    if (s) out += s;
  }
  at_row = row;
  at_col = col;
}

// Goes on along the row by writing the few cells in between again when they
// are in the style in use: fewer bytes than a cursor move.
void TerminalFrontEnd::Terminal::skip_to(int row, int col) {
  constexpr int max_rewritten = 4;
  if (row == at_row && col > at_col && col - at_col <= max_rewritten) {
    const std::size_t from = static_cast<std::size_t>(row * screen_cols + at_col);
    const std::size_t count = static_cast<std::size_t>(col - at_col);
    bool same_style = true;
    for (std::size_t i = from; i < from + count; ++i) {
      same_style = same_style && on_screen[i] != unknown && on_screen[i] >> 8 == style_now;
    }
    if (same_style) {
      for (std::size_t i = from; i < from + count; ++i) out += glyph_text[on_screen[i] & 0xFF];
      at_col = col;
      return;
    }
  }
  move_to(row, col);
}

void TerminalFrontEnd::Terminal::show_cursor(bool on) {
  if (cursor_shows == static_cast<int>(on)) return;
  out += on ? cnorm : civis;
  cursor_shows = on;
}

void TerminalFrontEnd::Terminal::flush() {
  write_all(STDOUT_FILENO, out.data(), out.size());
  out.clear();
}

void TerminalFrontEnd::Terminal::take_resize() {
  char b[64];
  bool woken = false;
  while (read(wake[0], b, sizeof b) > 0) woken = true;
  if (!woken) return;
  // Resized or continued after a stop: the terminal may have moved or dropped
  // what it showed, so it is measured and painted anew.
  measure();
  forget_screen();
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
  forget_screen();
  char size[64];
  std::snprintf(size, sizeof size, "This one is %dx%d", term_cols, term_rows);
  const std::string notice_text[] = {"Corvana needs a terminal of at least 80x25", size};
  for (int r = 0; r < 2; ++r) {
    move_to(r, 0);
    out += notice_text[r].substr(0, static_cast<std::size_t>(term_cols));
    at_row = at_col = -1;
  }
  show_cursor(false);
  flush();
}

// Writes only the cells that differ from what the terminal shows, and leaves
// the terminal writing in the style of the cell under the cursor, where a
// typed character shows next.
void TerminalFrontEnd::Terminal::paint(Machine& m) {
  const bool mono = m.mode == 7;
  auto key_at = [&](int r, int col) {
    const uint8_t a = m.attr_at(r, col);
    return cell_key(styles[mono][a].blank ? ' ' : m.char_at(r, col), a, mono);
  };
  auto set_style = [&](uint32_t key) {
    const uint32_t style = key >> 8;
    if (style == style_now) return;
    out += styles[mono][style & 0xFF].sgr;
    style_now = style;
  };
  for (int r = 0; r < screen_rows; ++r) {
    for (int col = 0; col < screen_cols; ++col) {
      const uint32_t key = key_at(r, col);
      uint32_t& shows = on_screen[static_cast<std::size_t>(r * screen_cols + col)];
      if (shows == key) continue;
      const bool corner = r == term_rows - 1 && col == term_cols - 1;
      if (corner && last_cell_scrolls && rmam.empty()) continue;  // it would scroll the screen
      skip_to(r, col);
      set_style(key);
      if (corner && last_cell_scrolls) out += rmam;
      out += glyph_text[key & 0xFF];
      if (corner && last_cell_scrolls) out += smam;
      shows = key;
      // At the terminal's last column the cursor waits to wrap: not known.
      if (++at_col >= term_cols) at_row = at_col = -1;
    }
  }
  const Cursor& c = m.cursor[m.active_page % page_count];
  const bool hidden = (m.cursor_start & 0x20) || c.row >= screen_rows || c.col >= screen_cols;
  if (hidden) {
    show_cursor(false);
  } else {
    set_style(key_at(c.row, c.col));
    move_to(c.row, c.col);
    show_cursor(true);
    // Underline and thick kinds start in the lower half of the cell.
    int want = (m.cursor_start & 0x1F) >= (mono ? 10 : 5) ? 1 : 2;
    if (want != shape && !underline_cursor.empty()) {
      out += want == 1 ? underline_cursor : block_cursor;
      shape = want;
    }
  }
  flush();
  keep_last_screen(m);
}

// Renders the screen as text with colours into the buffer that a handler
// does not read, then makes it the one to read.
void TerminalFrontEnd::Terminal::keep_last_screen(const Machine& m) {
  const int next = emergency.ready == 0 ? 1 : 0;
  std::array<char, screen_text_bytes>& text = emergency.screen[next];
  std::size_t len = 0;
  auto put = [&](const std::string& s) {
    std::size_t n = std::min(s.size(), text.size() - len);
    std::memcpy(text.data() + len, s.data(), n);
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

void TerminalFrontEnd::Terminal::sleep_us(uint64_t us) {
  timespec ts{static_cast<time_t>(us / 1000000), static_cast<long>(us % 1000000) * 1000};
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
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
    // What is left of the video time is less than a frame, which no one
    // could see: the screen shows at once.
    t_->video_debt_us = 0;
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
  t_->sleep_us(us + t_->video_debt_us);
  t_->video_debt_us = 0;
}

void TerminalFrontEnd::pass_video_time(uint64_t us) {
  t_->video_debt_us += us;
  if (t_->video_debt_us >= frame_us) pass_time(0);
}

void TerminalFrontEnd::speaker(double hz) {
  if (hz <= 0 || t_->closed) return;
  uint64_t now = t_->now();
  if (t_->beeped && now - t_->last_beep_us < beep_gap_us) return;
  write_all(STDOUT_FILENO, t_->bel.empty() ? "\a" : t_->bel.c_str(),
            t_->bel.empty() ? 1 : t_->bel.size());
  t_->beeped = true;
  t_->last_beep_us = now;
}

void TerminalFrontEnd::video_changed(Machine& m) {
  t_->machine = &m;
  t_->dirty = true;
}

}  // namespace corvana::host
