// The installer run in a pseudo-terminal of our own, as a shell with job
// control runs it: what it sends is read back, keys are typed, signals sent
// to its process group, and its exit status read.
#pragma once

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <string>

#include "patience.h"

namespace corvana::testing {

class Installer {
 public:
  explicit Installer(const std::string& drive, const char* term = "xterm-256color",
                     unsigned short rows = 25, unsigned short cols = 80) {
    winsize size{rows, cols, 0, 0};
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ == 0) {
      // As a shell with job control runs it: in a process group of its own,
      // in the terminal's foreground, under a parent of the same session, so
      // that Ctrl-Z's signal stops it.
      pid_t job = fork();
      if (job != 0) {
        std::signal(SIGHUP, SIG_IGN);  // to report how the job ended a lost terminal
        int status = 0;
        waitpid(job, &status, 0);
        _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
      }
      setpgid(0, 0);
      std::signal(SIGTTOU, SIG_IGN);
      tcsetpgrp(STDIN_FILENO, getpgrp());
      std::signal(SIGTTOU, SIG_DFL);
      setenv("TERM", term, 1);
      setenv("LC_ALL", "C.UTF-8", 1);
      const char* program = std::getenv("CORVANA_INSTALL");
      const std::string drive_option = "C=" + drive;
      execl(program, program, "--drive", drive_option.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  // The installer is killed, and the shell that ran it reaps it and is reaped
  // in turn, so that neither is left behind.
  ~Installer() {
    if (pid_ > 0) {
      signal(SIGCONT);
      signal(SIGKILL);
      if (wait() < 0 && pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
      }
    }
    if (master_ >= 0) close(master_);
  }
  // Waits for the installer to end: its exit status, 128 + the signal that
  // ended it, or -1 when it was still running after a long while.
  int wait() {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      if (master_ < 0 || !read_until(nullptr, 10)) usleep(10000);
    }
    return -1;
  }
  // The terminal goes away, as when its window is closed.
  void hang_up() {
    job_ = job();
    close(master_);
    master_ = -1;
  }
  // Waits until the installer has stopped, as a shell sees it stopped before
  // it offers to continue it: a SIGCONT sent while the program is still on
  // its way to stopping is lost, and the stop then lasts.
  bool stopped() const {
    return eventually([&] {
      const char state = process_state(job()).state;
      return state == 'T' || state == 't';
    });
  }
  bool started() const { return pid_ > 0 && std::getenv("CORVANA_INSTALL"); }

  // Reads until `done` holds (for a long while at most), or until nothing
  // more comes for `quiet_ms` when `done` is empty.
  bool read_until(const std::function<bool()>& done, int quiet_ms = 0) {
    if (master_ < 0) return false;
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!(done && done()) && std::chrono::steady_clock::now() < deadline) {
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, done ? 20 : quiet_ms) <= 0) {
        if (!done) return true;
        continue;
      }
      char buf[4096];
      ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) break;
      output.append(buf, static_cast<std::size_t>(n));
    }
    return done && done();
  }
  // Waits for `text` as the terminal shows it: a character the front end sent
  // again after a backspace counts once.
  bool read_until(const std::string& text) {
    return read_until([&] {
      std::string shown;
      for (char c : output) {
        if (c == '\b' && !shown.empty()) {
          shown.pop_back();
        } else {
          shown += c;
        }
      }
      return shown.find(text) != std::string::npos;
    });
  }
  void settle() { read_until(nullptr, 200); }
  // Once `prompt` shows and the screen is still, types `keys`; false when the
  // prompt never showed.
  bool answer(const std::string& prompt, const std::string& keys) {
    if (!read_until(prompt)) return false;
    settle();
    type(keys);
    return true;
  }
  void type(const std::string& bytes) { (void)!write(master_, bytes.data(), bytes.size()); }
  // To the installer's process group, the terminal's foreground.
  void signal(int sig) const {
    const pid_t group = job();
    if (group > 1 && group != getpgrp()) kill(-group, sig);
  }
  bool terminal_cooked() const {
    termios t{};
    return tcgetattr(master_, &t) == 0 && (t.c_lflag & ICANON) && (t.c_lflag & ECHO);
  }

  std::string output;

 private:
  // The installer's process group, which its process leads: the terminal's
  // foreground while there is a terminal.
  pid_t job() const { return master_ >= 0 ? tcgetpgrp(master_) : job_; }

  int master_ = -1;
  pid_t pid_ = -1;
  pid_t job_ = -1;
};

}  // namespace corvana::testing
