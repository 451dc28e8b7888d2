// The emulated machine a fuzz target runs the library on: drive C on a host
// folder of its own, and a person who presses Enter at every dialog.
#pragma once

#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "pc/key_words.h"
#include "pc/machine.h"
#include "screen/screen_setup.h"
#include "screen/screen_state.h"
#include "window/window.h"

namespace corvana::fuzz {

// A person who presses Enter whenever the program waits for a key.
class AnswersEveryDialog : public pc::FrontEnd {
 public:
  uint16_t wait_key(pc::Machine&) override { return pc::bios::Enter; }
  void poll_keys(pc::Machine&) override {}
  uint64_t now_us() override { return now_; }
  void pass_time(uint64_t us) override { now_ += us; }

 private:
  uint64_t now_ = 0;
};

// A new host folder named after `name`, removed with everything in it when
// the fuzzer ends; empty when none could be made.
inline std::filesystem::path make_folder(const std::string& name) {
  static std::filesystem::path folder;
  std::string templ = "/tmp/corvana-fuzz-" + name + "-XXXXXX";
  if (!mkdtemp(templ.data())) return {};
  folder = templ;
  std::atexit([] { std::filesystem::remove_all(folder); });
  return folder;
}

// A fresh machine with drive C on `folder`, the library's state as at start.
struct FuzzMachine {
  explicit FuzzMachine(const pc::MachineDescription& desc) : machine(desc, front), scope(machine) {
    reset_library_state();
  }
  AnswersEveryDialog front;
  pc::Machine machine;
  pc::MachineScope scope;
};

inline pc::MachineDescription drive_c_on(const std::filesystem::path& folder) {
  pc::MachineDescription desc;
  desc.drives = {pc::Drive{'C', folder, std::nullopt}};
  return desc;
}

// Closes the screen and traps unless every window was closed before it and
// the heap holds nothing after it.
inline void close_screen_clean(const FuzzMachine& m) {
  if (free_windows != window_stack_size) __builtin_trap();  // a dialog left its window open
  close_screen();
  save_buffer = nullptr;
  if (m.machine.heap_in_use != 0) __builtin_trap();  // some block was never given back
}

}  // namespace corvana::fuzz
