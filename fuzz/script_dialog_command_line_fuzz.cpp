// Any command line of corvana-dialog, its arguments split at NUL bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "script_dialog/script_dialog.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> args;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= size; ++i) {
    if (i == size || bytes[i] == '\0') {
      args.push_back(bytes.substr(start, i - start));
      start = i + 1;
    }
  }
  const auto host_option = [](std::string_view name) -> std::optional<bool> {
    if (name == "--keys" || name == "--screen") return true;
    return std::nullopt;
  };
  using corvana::script_dialog::Parsed;
  const Parsed p = corvana::script_dialog::parse_command_line(args, host_option);
  // A refusal always says why, with whiptail's status for it; a run has its box.
  if (p.action == Parsed::Action::refused &&
      (p.message.empty() || (p.status != 1 && p.status != 255)))
    __builtin_trap();
  if (p.action == Parsed::Action::run && p.command.box == corvana::script_dialog::Box::none)
    __builtin_trap();
  return 0;
}
