#include "terminal_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <stdexcept>

#include "host/host.h"
#include "pc/machine.h"

namespace corvana::host {
namespace {

// What a handler needs to put the terminal back: prepared beforehand, used
// with async-signal-safe calls only.
constexpr std::size_t screen_text_bytes = 128 * 1024;
struct Emergency {
  termios saved{};
  bool have_termios = false;
  std::array<char, 512> reset{};
  std::size_t reset_len = 0;
  std::array<char, 64> leave{};
  std::size_t leave_len = 0;
  std::array<char, 64> enter{};
  std::size_t enter_len = 0;
  volatile std::sig_atomic_t continued = 0;
  termios ours{};  // the modes the program runs in
  std::array<std::size_t, 2> screen_len{};
  volatile std::sig_atomic_t ready = -1;
  int wake_fd = -1;
};
Emergency emergency;
// The last screen drawn, in two buffers so that a handler always finds a
// whole one. Apart from the struct above, whose -1s would put these zeros in
// the program's initialised data.
std::array<std::array<char, screen_text_bytes>, 2> emergency_screen;

// Every signal whose handling is changed here, put back at the end.
bool touched(int sig) { return ends_the_process(sig) || sig == SIGWINCH || sig == SIGTSTP; }
void touched_set(sigset_t* set) {
  sigemptyset(set);
  for (int sig = 1; sig < NSIG; ++sig) {
    if (touched(sig)) sigaddset(set, sig);
  }
}

template <std::size_t n>
void copy_into(std::array<char, n>& to, std::size_t* len, std::string_view s) {
  *len = std::min(s.size(), to.size());
  std::memcpy(to.data(), s.data(), *len);
}

void write_last_screen() {
  int r = emergency.ready;
  if (r == 0 || r == 1) write_to_terminal(emergency_screen[r].data(), emergency.screen_len[r]);
}

void put_terminal_back() {
  if (emergency.have_termios) tcsetattr(STDIN_FILENO, TCSANOW, &emergency.saved);
  write_to_terminal(emergency.reset.data(), emergency.reset_len);
  write_to_terminal(emergency.leave.data(), emergency.leave_len);
}

void on_fatal_signal(int sig) {
  put_terminal_back();
  write_last_screen();
  pc::remove_unfinished_files();
  remove_scratch_drive();
  // The handler was reset to the default action: the parent sees the real cause.
  raise(sig);
}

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
// with its own title, and is taken over again when it continues.
void on_stop_signal(int sig) {
  int saved_errno = errno;
  put_terminal_back();
  struct sigaction stop {
  }, ours{};
  sigemptyset(&stop.sa_mask);
  stop.sa_handler = SIG_DFL;
  sigaction(sig, &stop, &ours);
  raise(sig);  // stops here until continued
  sigaction(sig, &ours, nullptr);
  tcsetattr(STDIN_FILENO, TCSANOW, &emergency.ours);
  write_to_terminal(emergency.enter.data(), emergency.enter_len);
  // The terminal may have dropped what it showed meanwhile.
  emergency.continued = 1;
  wake_up();
  errno = saved_errno;
}

}  // namespace

bool ends_the_process(int sig) {
  static constexpr int listed[] = {
      SIGHUP,    SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT, SIGBUS,
      SIGFPE,    SIGUSR1, SIGSEGV,   SIGUSR2, SIGPIPE, SIGALRM, SIGTERM,
      SIGXCPU,   SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS,  SIGIO,   SIGPWR,
#ifdef SIGSTKFLT
      SIGSTKFLT,
#endif
  };
  return std::find(std::begin(listed), std::end(listed), sig) != std::end(listed) ||
         (sig >= SIGRTMIN && sig <= SIGRTMAX);
}

void handle_signal(int sig, void (*handler)(int), int flags, struct sigaction* old,
                   bool ignored_stays) {
  struct sigaction sa {};
  sigemptyset(&sa.sa_mask);
  sa.sa_handler = handler;
  sa.sa_flags = flags;
  if (sigaction(sig, &sa, old) == 0 && ignored_stays && old->sa_handler == SIG_IGN)
    sigaction(sig, old, nullptr);
}

void handle_endings(void (*handler)(int), struct sigaction* old) {
  struct sigaction scratch {};
  for (int sig = 1; sig < NSIG; ++sig) {
    if (ends_the_process(sig))
      handle_signal(sig, sig == SIGXFSZ ? SIG_IGN : handler, SA_RESETHAND | SA_NODEFER,
                    old ? &old[sig] : &scratch);
  }
}

void write_to_terminal(const char* p, std::size_t n) {
  for (int tries = 0; n > 0 && tries < 1000; ++tries) {
    ssize_t w = write(STDOUT_FILENO, p, n);
    if (w > 0) {
      p += w;
      n -= static_cast<std::size_t>(w);
    } else if (w < 0 && errno != EINTR && errno != EAGAIN) {
      return;
    }
  }
}

TerminalSignals::TerminalSignals() {
  // Nothing of an earlier front end's is written if this one ends before install().
  emergency.reset_len = emergency.leave_len = emergency.enter_len = 0;
  emergency.continued = 0;
  emergency.have_termios = tcgetattr(STDIN_FILENO, &emergency.saved) == 0;
  if (pipe2(wake_, O_NONBLOCK | O_CLOEXEC) != 0) throw std::runtime_error("cannot make a pipe");
  // Signals stay on (Ctrl-C interrupts); keys arrive unchanged as bytes.
  emergency.ours = emergency.saved;
  emergency.ours.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  emergency.ours.c_iflag &= ~static_cast<tcflag_t>(ICRNL);
  emergency.ours.c_cc[VMIN] = 1;
  emergency.ours.c_cc[VTIME] = 0;
  if (emergency.have_termios) tcsetattr(STDIN_FILENO, TCSANOW, &emergency.ours);
}

void TerminalSignals::install(const TerminalRestore& restore) {
  copy_into(emergency.reset, &emergency.reset_len, restore.reset);
  copy_into(emergency.leave, &emergency.leave_len, restore.leave);
  copy_into(emergency.enter, &emergency.enter_len, restore.enter);
  emergency.wake_fd = wake_[1];
  emergency.ready = -1;
  // Each handler is set in the same call that reads the old handling. One
  // ignored from the start (nohup) is ignored again at once, and the signals
  // wait meanwhile: one that came between is dropped, as ignored.
  sigset_t block, previous;
  touched_set(&block);
  sigprocmask(SIG_BLOCK, &block, &previous);
  auto old = [&](int sig) { return &old_actions_[static_cast<std::size_t>(sig)]; };
  handle_endings(on_fatal_signal, old_actions_.data());
  handle_signal(SIGTSTP, on_stop_signal, SA_RESTART | SA_NODEFER, old(SIGTSTP));
  // A resize always wakes the wait, ignored or not.
  handle_signal(SIGWINCH, on_resize_signal, SA_RESTART, old(SIGWINCH), false);
  installed_ = true;
  sigprocmask(SIG_SETMASK, &previous, nullptr);
}

// Fills the buffer that a handler does not read, then makes it the one to read.
void TerminalSignals::keep_last_screen(std::string_view text) {
  const int next = emergency.ready == 0 ? 1 : 0;
  const std::size_t n = std::min(text.size(), screen_text_bytes);
  std::memcpy(emergency_screen[next].data(), text.data(), n);
  emergency.screen_len[next] = n;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  emergency.ready = next;
}

bool TerminalSignals::continued() {
  const bool was = emergency.continued != 0;
  emergency.continued = 0;
  return was;
}

bool TerminalSignals::woken() {
  char b[64];
  bool woken = false;
  while (read(wake_[0], b, sizeof b) > 0) woken = true;
  return woken;
}

void TerminalSignals::give_back(std::string_view pending) {
  if (given_back_) return;
  given_back_ = true;
  // Keep the signals away until the terminal is back and their old handling is.
  sigset_t block, previous;
  touched_set(&block);
  sigprocmask(SIG_BLOCK, &block, &previous);
  for (int sig = 1; sig < NSIG && installed_; ++sig) {
    if (touched(sig)) sigaction(sig, &old_actions_[static_cast<std::size_t>(sig)], nullptr);
  }
  write_to_terminal(pending.data(), pending.size());
  write_to_terminal(emergency.reset.data(), emergency.reset_len);
  write_to_terminal(emergency.leave.data(), emergency.leave_len);
  if (emergency.have_termios) tcsetattr(STDIN_FILENO, TCSADRAIN, &emergency.saved);
  write_last_screen();
  emergency.ready = -1;
  emergency.have_termios = false;
  emergency.wake_fd = -1;
  close(wake_[0]);
  close(wake_[1]);
  sigprocmask(SIG_SETMASK, &previous, nullptr);
}

}  // namespace corvana::host
