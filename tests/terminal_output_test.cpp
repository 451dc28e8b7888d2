// What the terminal front end sends to a terminal, read on a pseudo-terminal
// of our own with the installer running in it: a typed character costs a
// byte or so, and a stopped program gives the terminal back and takes it
// over again when it continues.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <string>

#include "emulated.h"

namespace {

class Installer {
 public:
  explicit Installer(const std::string& drive) {
    winsize size{25, 80, 0, 0};
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ == 0) {
      // As a shell with job control runs it: in a process group of its own,
      // in the terminal's foreground, under a parent of the same session, so
      // that Ctrl-Z's signal stops it.
      pid_t job = fork();
      if (job != 0) {
        int status = 0;
        waitpid(job, &status, 0);
        _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128);
      }
      setpgid(0, 0);
      std::signal(SIGTTOU, SIG_IGN);
      tcsetpgrp(STDIN_FILENO, getpgrp());
      std::signal(SIGTTOU, SIG_DFL);
      setenv("TERM", "xterm-256color", 1);
      setenv("LC_ALL", "C.UTF-8", 1);
      const char* program = std::getenv("CORVANA_INSTALL");
      const std::string drive_option = "C=" + drive;
      execl(program, program, "--drive", drive_option.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~Installer() {
    if (pid_ > 0) {
      signal(SIGCONT);
      signal(SIGKILL);
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }
  bool started() const { return pid_ > 0 && std::getenv("CORVANA_INSTALL"); }

  // Reads until `done` holds (for at most five seconds), or until nothing
  // more comes for `quiet_ms` when `done` is empty.
  bool read_until(const std::function<bool()>& done, int quiet_ms = 0) {
    for (int i = 0; i < 250 && !(done && done()); ++i) {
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
  bool read_until(const std::string& text) {
    return read_until([&] { return output.find(text) != std::string::npos; });
  }
  void settle() { read_until(nullptr, 200); }
  void type(const std::string& bytes) { (void)!write(master_, bytes.data(), bytes.size()); }
  // To the installer's process group, the terminal's foreground.
  void signal(int sig) const {
    pid_t group = tcgetpgrp(master_);
    if (group > 1 && group != getpgrp()) kill(-group, sig);
  }
  bool terminal_cooked() const {
    termios t{};
    return tcgetattr(master_, &t) == 0 && (t.c_lflag & ICANON) && (t.c_lflag & ECHO);
  }

  std::string output;

 private:
  int master_ = -1;
  pid_t pid_ = -1;
};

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

TEST(TerminalOutput, AStoppedProgramGivesTheTerminalBackAndPaintsAnewWhenContinued) {
  corvana::testing::TempDir drive;
  Installer installer(drive.path().string());
  ASSERT_TRUE(installer.started());
  ASSERT_TRUE(installer.read_until("on?"));
  installer.settle();
  EXPECT_FALSE(installer.terminal_cooked());

  installer.signal(SIGTSTP);
  ASSERT_TRUE(installer.read_until("\x1b[?1049l"));  // out of the alternate screen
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

}  // namespace
