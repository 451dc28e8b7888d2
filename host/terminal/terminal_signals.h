// The terminal given back however the program ends or stops: any signal
// whose default action ends the program restores the terminal, leaves the
// last screen in view and ends it as that signal (one ignored from the start
// stays ignored); Ctrl-Z hands the terminal to the shell for the stop; a
// resize or a continue wakes the key wait. The handlers only use what was
// prepared before they were installed, with async-signal-safe calls.
#pragma once

#include <signal.h>
#include <termios.h>

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace corvana::host {

// What puts the terminal back, and what takes it over again after a stop.
struct TerminalRestore {
  std::string reset;  // cursor shape and visibility, attributes, keypad
  std::string leave;  // out of the alternate screen
  std::string enter;  // into the alternate screen
};

// Only one at a time: the handlers act on a single terminal.
class TerminalSignals {
 public:
  // Saves the terminal's modes and the signals' handling, then sets the
  // modes the program runs in. Throws std::runtime_error.
  TerminalSignals();
  ~TerminalSignals() { give_back({}); }
  TerminalSignals(const TerminalSignals&) = delete;
  TerminalSignals& operator=(const TerminalSignals&) = delete;

  // From here on the signals are handled, with `restore` as what they write.
  void install(const TerminalRestore& restore);
  // The screen as text, left in view when the program ends, however it ends.
  void keep_last_screen(std::string_view text);
  // Readable when the terminal must be measured and painted anew.
  int wake_fd() const { return wake_[0]; }
  // Whether anything woke the wait since last asked.
  bool woken();
  // Whether the program was stopped and continued since last asked.
  bool continued();
  // Puts the old handling of the signals back, writes `pending` (what was
  // meant for the terminal), then restores it and leaves the last screen.
  void give_back(std::string_view pending);

 private:
  std::array<struct sigaction, NSIG> old_actions_{};  // by signal number, once installed
  bool installed_ = false;
  int wake_[2] = {-1, -1};
  bool given_back_ = false;
};

// Whether the signal's default action ends the process (HUP, INT, TERM, SEGV,
// USR1, the real-time signals and the rest): every ending cleans up first.
bool ends_the_process(int sig);

// Sets `handler` with `flags` for `sig` in the one call that reads the old
// handling into `old`. A signal ignored from the start (nohup) is ignored
// again at once when `ignored_stays`; the caller keeps signals blocked
// meanwhile where one must not be handled in between.
void handle_signal(int sig, void (*handler)(int), int flags, struct sigaction* old,
                   bool ignored_stays = true);

// Sets `handler` for every signal that ends the process, each in one call
// that reads its old handling into old[sig] (into scratch where `old` is
// null). A file-size limit's signal is ignored instead: a write past the
// limit then fails, and the program takes it as a file it could not write.
void handle_endings(void (*handler)(int), struct sigaction* old);

// All of it to standard output, unless the terminal is gone; safe in a
// signal handler.
void write_to_terminal(const char* p, std::size_t n);

}  // namespace corvana::host
