// Any command line, its arguments split at NUL bytes. The default drive
// folder goes to a temporary XDG_DATA_HOME so that nothing else is written.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/host.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static char data_home[] = "/tmp/corvana-fuzz-XXXXXX";
  if (!mkdtemp(data_home)) return 1;
  setenv("XDG_DATA_HOME", data_home, 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  std::vector<std::string> args{"corvana-install"};
  std::string arg;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      args.push_back(arg);
      arg.clear();
    } else {
      arg += static_cast<char>(data[i]);
    }
  }
  args.push_back(arg);
  std::vector<char*> argv;
  for (std::string& a : args) {
    // Standard input stays with the fuzzer.
    if (a == "-" || a.ends_with("=-")) return 0;
    argv.push_back(a.data());
  }
  argv.push_back(nullptr);
  std::string error;
  auto options =
      corvana::host::parse_machine_options(static_cast<int>(args.size()), argv.data(), &error);
  if (!options && error.empty()) __builtin_trap();  // a refusal always says why
  return 0;
}
