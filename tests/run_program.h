// One of our programs run as a child process, headless from a key script, and
// the screens of the dump it writes read back.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

extern char** environ;

namespace corvana::testing {

// Runs args[0] with the rest as its command line and waits for it: its exit
// status, or -1 when it could not start or did not exit. `quiet` sends what
// it writes to standard error nowhere.
inline int run_program(std::vector<std::string> args, bool quiet = false) {
  if (args.empty()) return -1;
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (quiet) posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The JSON string starting at text[at] (the opening quote); at moves past it.
inline std::string json_string(const std::string& text, std::size_t& at) {
  std::string s;
  for (++at; at < text.size() && text[at] != '"'; ++at) {
    if (text[at] != '\\') {
      s += text[at];
    } else if (++at < text.size() && text[at] == 'u') {
      s += static_cast<char>(std::stoi(text.substr(at + 1, 4), nullptr, 16));
      at += 4;
    } else if (at < text.size()) {
      s += text[at];
    }
  }
  ++at;
  return s;
}

// The 25 strings of the next array named `key` in a dump, searched from
// `at`; none when there is no such array or it is short. at moves past them.
inline std::vector<std::string> dump_rows(const std::string& text, const std::string& key,
                                          std::size_t& at) {
  const std::string opening = "\"" + key + "\": [";
  at = text.find(opening, at);
  std::vector<std::string> rows;
  if (at == std::string::npos) return rows;
  at += opening.size();
  for (int i = 0; i < 25; ++i) {
    at = text.find('"', at);
    if (at == std::string::npos) return {};
    rows.push_back(json_string(text, at));
  }
  return rows;
}

}  // namespace corvana::testing
