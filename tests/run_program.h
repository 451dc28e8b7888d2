// One of our programs run as a child process, headless from a key script.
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
// it writes to standard error nowhere, `errors` into that file.
inline int run_program(std::vector<std::string> args, bool quiet = false,
                       const std::string& errors = "") {
  if (args.empty()) return -1;
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (quiet || !errors.empty())
    posix_spawn_file_actions_addopen(&actions, 2, quiet ? "/dev/null" : errors.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace corvana::testing
