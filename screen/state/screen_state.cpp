// The globals of the screen state, at their start values until start-up.
#include "screen/screen_state.h"

#include <cstring>

namespace corvana {

uint8_t* save_buffer = nullptr;
int16_t display_type = 0;
uint8_t attr_palette[50] = {};
char save_file_dir[66] = "";

void reset_screen_state() {
  // The buffer is the start-up's to free; a fresh run only forgets it.
  save_buffer = nullptr;
  display_type = 0;
  std::memset(attr_palette, 0, sizeof attr_palette);
  save_file_dir[0] = '\0';
}

}  // namespace corvana
