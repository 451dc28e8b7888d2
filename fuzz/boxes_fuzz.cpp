// Any bytes as a box's text and as a typed box's starting value: the text
// breaks into lines that cover it in order, none wider than asked; a text box
// shows it and closes; a number or date box starts from it or refuses it
// before drawing, and ends on the keys of a person who presses Enter and at
// last Esc. Every window is closed afterwards and the heap holds nothing.
#include <cstddef>
#include <cstdint>
#include <string>

#include "boxes/box_frame.h"
#include "boxes/boxes.h"
#include "fuzz_machine.h"

using namespace corvana;

namespace {

// Enter at every key for a while, then Esc, which ends any box or message.
class EnterThenEsc : public pc::FrontEnd {
 public:
  uint16_t wait_key(pc::Machine&) override {
    return ++keys_ < 64 ? pc::bios::Enter : pc::bios::Esc;
  }
  void poll_keys(pc::Machine&) override {}
  uint64_t now_us() override { return now_; }
  void pass_time(uint64_t us) override { now_ += us; }

 private:
  unsigned keys_ = 0;
  uint64_t now_ = 0;
};

void check_lines(const std::string& text, int width, bool escapes) {
  const auto lines = box_parts::break_lines(text, width, escapes);
  if (lines.empty()) __builtin_trap();
  uint64_t at = 0;
  for (const auto& l : lines) {
    if (l.start < at || uint64_t{l.start} + l.length > text.size()) __builtin_trap();
    at = uint64_t{l.start} + l.length;
    if (box_parts::widest(text, {l}) > std::max(width, 1) + 7) __builtin_trap();
    // A line wider than asked is one tab's reach at most past a single
    // character that did not fit.
    if (l.length > 1 && box_parts::widest(text, {l}) > std::max(width, 1)) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const int width = data[0] % 90;
  const auto kind = static_cast<field_kind>(data[1] % 8);
  const std::string text(reinterpret_cast<const char*>(data + 2), size - 2);
  check_lines(text, width, true);
  check_lines(text, width, false);

  pc::MachineDescription desc;
  EnterThenEsc front;
  pc::Machine machine(desc, front);
  pc::MachineScope scope(machine);
  reset_library_state();
  if (!open_screen()) return 0;
  box_options options;
  draw_backdrop(options);
  text_box(options, text, 0, static_cast<int16_t>(width));
  number_request q;
  q.kind = kind;
  q.init = text.substr(0, 40);
  number_box(options, q);
  double day = 0;
  date_bound(kind, text, &day);
  if (free_windows != window_stack_size) __builtin_trap();  // a box left its window open
  close_screen();
  save_buffer = nullptr;
  if (machine.heap_in_use != 0) __builtin_trap();  // some block was never given back
  return 0;
}
