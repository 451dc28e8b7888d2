/*
 * Holds the window stack and resets it to empty.
 */
#include "region_release.h"
#include "window/window.h"

namespace corvana {

window_entry window_stack[window_stack_size] = {};
// Also the top entry's index; at window_stack_size the stack is empty.
int16_t free_windows = window_stack_size;

void reset_window_state() {
  for (window_entry& e : window_stack) e = window_entry{};
  free_windows = window_stack_size;
  forget_region_copies();
}

}  // namespace corvana
