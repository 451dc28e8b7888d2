// Waiting for what a program does on its own in real time, in a terminal or a
// child process: each wait follows the event it waits for and returns as soon
// as it holds; the bound only ends a wait for what never comes, and is
// generous, for a machine loaded with every test at once.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

namespace corvana::testing {

inline constexpr std::chrono::seconds patience{30};

// Polls `done` until it holds, or for `patience` at most.
inline bool eventually(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return done();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// A process as /proc shows it: its state letter (0 when it is gone) and its
// session.
struct ProcessState {
  char state = 0;
  long session = 0;
};

inline ProcessState process_state(pid_t pid) {
  // Read with stdio: a process that ends while its file is read fails the
  // read, which a C++ stream would throw for.
  char buf[1024];
  std::size_t n = 0;
  if (std::FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r")) {
    n = std::fread(buf, 1, sizeof buf, f);
    std::fclose(f);
  }
  const std::string stat(buf, n);
  // "PID (NAME) STATE PPID PGRP SESSION ...": the name may hold anything.
  const std::size_t name_end = stat.rfind(')');
  if (name_end == std::string::npos) return {};
  std::istringstream rest(stat.substr(name_end + 1));
  ProcessState p;
  long parent = 0, group = 0;
  if (!(rest >> p.state >> parent >> group >> p.session)) return {};
  return p;
}

// Gone, or ended and waiting only to be reaped.
inline bool ended(pid_t pid) {
  const char state = process_state(pid).state;
  return state == 0 || state == 'Z' || state == 'X';
}

}  // namespace corvana::testing
