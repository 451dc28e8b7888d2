// Any text as a key script: refused or typed, never out of bounds.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "pc/key_notation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  std::string error;
  auto keys = corvana::pc::parse_key_notation(
      std::string_view(reinterpret_cast<const char*>(data), size), &error);
  if (!keys && error.empty()) __builtin_trap();  // a refusal always says why
  return 0;
}
