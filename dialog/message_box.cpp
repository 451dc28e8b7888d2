// The message box: one line of text in a small framed window until the user
// acknowledges it with Space, Enter or Esc.
#include <cstring>

#include "console/console.h"
#include "dialog/dialog.h"
#include "screen/screen_state.h"
#include "window/window.h"

namespace corvana {

namespace {
constexpr int16_t box_effect = 2;          // kept in memory, no animation
constexpr double acknowledge_pause = 0.2;  // seconds the text shows highlighted
constexpr std::size_t longest_text = 80;   // no screen row holds more
}  // namespace

void message_box(int16_t row, int16_t col, const char* text, uint8_t attr) {
  if (!save_buffer) return;  // no screen: nothing shown, no key read
  char shown[longest_text + 1];
  const std::size_t n = text ? strnlen(text, longest_text) : 0;
  if (n) std::memcpy(shown, text, n);
  shown[n] = '\0';
  const auto len = static_cast<int16_t>(n);

  cursor_guard cursor;
  // With the stack full the window layer has reported it; the box neither
  // shows nor waits, so that it never closes a window it did not open.
  if (!open_window(static_cast<int16_t>(row - 1), static_cast<int16_t>(col - 3),
                   static_cast<int16_t>(row + 1), static_cast<int16_t>(col + len + 2), box_effect,
                   attr, 0, 1)) {
    return;
  }
  print_at(row, col, shown);
  flush_keys();
  for (;;) {
    const uint8_t key = read_key();
    if (key == ' ' || key == key_enter || key == key_esc) break;
    if (is_function_key(key)) handle_function_key(key);
  }
  vid_recolour_run(row, static_cast<int16_t>(col - 1), static_cast<int16_t>(len + 2),
                   swap_attr(attr));
  wait_seconds(acknowledge_pause);
  close_window(box_effect);
}

}  // namespace corvana
