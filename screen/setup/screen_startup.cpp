#include <cstring>

#include "console/console.h"
#include "menu/menu.h"
#include "screen/screen_setup.h"
#include "screen/screen_state.h"
#include "window/window.h"

namespace corvana {

char settings_dir[30] = "C:\\";

int16_t open_screen() {
  uint8_t* buffer = static_cast<uint8_t*>(alloc_block(save_buffer_bytes));
  if (!buffer) return 0;
  save_buffer = buffer;
  clear_menus();
  vid_putc(' ');
  display_type = detect_display();
  choose_palette();
  save_file_dir[0] = '\0';
  return 1;
}

int16_t close_screen() {
  free_block(save_buffer, save_buffer_bytes);
  // Windows, dialogs and fields called afterwards find no buffer and refuse,
  // rather than work in freed memory.
  save_buffer = nullptr;
  return 1;
}

void reset_library_state() {
  reset_console_state();
  reset_screen_state();
  std::strcpy(settings_dir, "C:\\");  // as defined above
  clear_menus();
  menu_empty_text[0] = '\0';  // the shared text a caller may have written into
  reset_window_state();
}

}  // namespace corvana
