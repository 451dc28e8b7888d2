// Copying one text display page to another: the only place where the system
// goes to video memory directly rather than through the BIOS, because a
// whole page cell by cell through the BIOS would be far too slow.
#include <cstring>

#include "console/console.h"
#include "pc/pc.h"
#include "screen/screen_state.h"
#include "window/window.h"

namespace corvana {

namespace {

constexpr int16_t last_page = 4;
constexpr std::size_t page_cell_bytes = screen_rows * screen_cols * 2;
static_assert(last_page * pc::page_bytes + page_cell_bytes <= pc::video_memory_bytes);

}  // namespace

void copy_page(int16_t from, int16_t to) {
  if (from < 0 || from > last_page || to < 0 || to > last_page) {
    vid_write_text("** BAD page in copy_page **");
    return;
  }
  uint8_t* vram = pc::video_memory();
  std::memmove(vram + to * pc::page_bytes, vram + from * pc::page_bytes, page_cell_bytes);
}

}  // namespace corvana
