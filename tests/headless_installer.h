// The installer run headless as a child process on a drive of the test's:
// its exit status, its standard error, its last screen and what it cost.
#pragma once

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace corvana::testing {

inline const char* installer_program() { return std::getenv("CORVANA_INSTALL"); }

// The keys of a whole install on a fresh drive: drive C, \KESTO, the name
// Ann confirmed, the graphics edition declined or not offered.
inline constexpr const char* whole_install = "<Enter><Enter>Ann<Enter><Enter><Enter>";

struct Headless {
  int status = -1;  // -1: it did not exit (a signal ended it)
  std::string errors, screen;
  rusage usage{};  // its memory and processor time
};

// All a pipe gives until its writer closes it.
inline std::string drain(int fd) {
  std::string out;
  char buf[4096];
  for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;)
    out.append(buf, static_cast<std::size_t>(n));
  close(fd);
  return out;
}

// Runs the installer on drive C = `drive` with the keys and `more` options,
// its file size limited to `size_limit` bytes (the disk fills there). A run
// still going after 30 seconds (one that waits on a pipe) is ended by
// SIGALRM and did not exit.
inline Headless run_headless(const std::filesystem::path& drive, const std::string& keys,
                             rlim_t size_limit = RLIM_INFINITY,
                             const std::vector<std::string>& more = {}) {
  // The screen and the errors come through pipes, which a full disk leaves alone.
  int screen[2], errors[2];
  if (pipe(screen) != 0 || pipe(errors) != 0) return {};
  const std::string drive_option = "C=" + drive.string();
  std::vector<const char*> argv = {
      installer_program(), "--drive", drive_option.c_str(), "--keys", keys.c_str(),
      "--screen",          "-"};
  for (const std::string& m : more) argv.push_back(m.c_str());
  argv.push_back(nullptr);
  pid_t child = fork();
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{size_limit, size_limit};
    setrlimit(RLIMIT_FSIZE, &limit);
    alarm(30);
    dup2(screen[1], STDOUT_FILENO);
    dup2(errors[1], STDERR_FILENO);
    close(screen[0]);
    close(errors[0]);
    execv(argv[0], const_cast<char* const*>(argv.data()));
    _exit(127);
  }
  close(screen[1]);
  close(errors[1]);
  Headless r;
  r.screen = drain(screen[0]);  // a screen's 25 lines fit the pipe: no deadlock
  r.errors = drain(errors[0]);
  int status = 0;
  wait4(child, &status, 0, &r.usage);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// Row r of a screen written as text, without its trailing blanks.
inline std::string screen_row(const std::string& screen, int r) {
  std::size_t at = 0;
  for (int i = 0; i < r && at != std::string::npos; ++i) at = screen.find('\n', at) + 1;
  std::string row = screen.substr(at, screen.find('\n', at) - at);
  row.erase(row.find_last_not_of(' ') + 1);
  return row;
}

}  // namespace corvana::testing
