/*
 * Resets console, screen, menus and windows in one call.
 */
#include "library_reset.h"

#include "console/console.h"
#include "menu/menu.h"
#include "screen/screen_state.h"
#include "window/window.h"

namespace corvana::testing {
void reset_library() {
  reset_console_state();
  reset_screen_state();
  // Forgets the menu records without freeing their heap.
  clear_menus();
  reset_window_state();
}
}  // namespace corvana::testing
