// A real terminal for a test: a detached tmux server of the test's own runs
// a script in its one window; keys go in with send-keys and the screen is
// read back with capture-pane. Real time passes there, so every wait is
// bounded.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>

namespace corvana::testing {

// Polls for five seconds at most: the terminal and the program run on their own.
inline bool eventually(const std::function<bool()>& done) {
  for (int i = 0; i < 250; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return done();
}

inline bool have_tmux() { return std::system("command -v tmux >/dev/null 2>&1") == 0; }

class Tmux {
 public:
  // `name` tells this test's servers from every other's.
  explicit Tmux(std::string name) : name_(std::move(name)) {}
  ~Tmux() { stop(); }
  Tmux(const Tmux&) = delete;
  Tmux& operator=(const Tmux&) = delete;

  // Runs the shell script at `path` in a new window of this size, on a new server.
  void start(const std::string& path, int width, int height) {
    stop();
    started_ = true;
    ++servers_;
    run("new-session -d -x " + std::to_string(width) + " -y " + std::to_string(height) + " \"sh '" +
        path + "'\"");
  }
  void stop() {
    if (started_) run("kill-server");
    started_ = false;
  }
  // A tmux command on this server; what it prints.
  std::string run(const std::string& args) {
    std::string cmd = "LC_ALL=C.UTF-8 tmux -u -L " + name_ + "-" + std::to_string(servers_) +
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
    return run(std::string("capture-pane -p") + (colours ? " -e" : "") + (history ? " -S -" : ""));
  }
  std::string row(int r) {
    std::istringstream in(screen());
    std::string line;
    for (int i = 0; i <= r && std::getline(in, line); ++i) {
    }
    return line;
  }
  // A format of tmux's, such as #{pane_title}, as it stands now.
  std::string show(const std::string& format) {
    std::string out = run("display -p '" + format + "'");
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }

 private:
  std::string name_;
  bool started_ = false;
  int servers_ = 0;
};

}  // namespace corvana::testing
