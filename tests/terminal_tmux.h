// A real terminal for a test: a detached tmux server of the test's own runs
// a script in its one window; keys go in with send-keys and the screen is
// read back with capture-pane. Real time passes there, so every wait is
// bounded (patience.h). Its end leaves no process behind.
#pragma once

#include <signal.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "patience.h"

namespace corvana::testing {

inline bool have_tmux() { return std::system("command -v tmux >/dev/null 2>&1") == 0; }

// A row of tmux's capture with its escapes (-e) as the terminal shows it:
// the cells of the alternate set, which the capture marks with SO and SI,
// as the line glyphs their names stand for; other sequences left out.
inline std::string as_shown(const std::string& captured) {
  constexpr std::string_view names = "lqkxmjtuvwn";
  const char* const glyphs[] = {"┌", "─", "┐", "│", "└", "┘", "├", "┤", "┴", "┬", "┼"};
  std::string out;
  bool alternate = false;
  for (std::size_t i = 0; i < captured.size(); ++i) {
    const char c = captured[i];
    if (c == '\x0e' || c == '\x0f') {
      alternate = c == '\x0e';
    } else if (c == '\x1b') {
      while (i + 1 < captured.size() && !std::isalpha(static_cast<unsigned char>(captured[++i]))) {
      }
    } else if (alternate) {
      const std::size_t n = names.find(c);
      out += n == std::string_view::npos ? std::string("{") + c + "}" : glyphs[n];
    } else {
      out += c;
    }
  }
  return out.erase(out.find_last_not_of(' ') + 1);
}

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
    server_ = std::atoi(show("#{pid}").c_str());
    window_ = std::atoi(show("#{pane_pid}").c_str());
  }
  // Ends the window's processes and the server. The window's go first, while
  // the server is there to reap them: a script that ignores the hang-up the
  // server's end sends (trap '' HUP) would outlive it otherwise.
  void stop() {
    if (!started_) return;
    started_ = false;
    end_session(window_);
    run("kill-server");
    if (server_ > 1) eventually([&] { return ended(server_); });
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
  // The window's rows as the terminal shows them (see as_shown); with the
  // lines scrolled off above.
  std::vector<std::string> shown(bool history = false) {
    std::vector<std::string> rows;
    std::istringstream in(screen(true, history));
    for (std::string line; std::getline(in, line);) rows.push_back(as_shown(line));
    return rows;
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
  // Kills every process of the session whose leader is `leader` (tmux makes
  // each window's shell one), and waits until they have ended.
  static void end_session(pid_t leader) {
    if (leader <= 1 || getsid(0) == leader) return;
    auto members = [leader] {
      std::vector<pid_t> found;
      std::error_code ec;
      for (const auto& e : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string name = e.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const pid_t pid = std::atoi(name.c_str());
        if (process_state(pid).session == leader && !ended(pid)) found.push_back(pid);
      }
      return found;
    };
    for (pid_t pid : members()) kill(pid, SIGKILL);
    eventually([&] { return members().empty(); });
  }

  std::string name_;
  bool started_ = false;
  pid_t server_ = 0, window_ = 0;
  int servers_ = 0;
};

}  // namespace corvana::testing
