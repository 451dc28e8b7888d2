#include "menu_texts.h"

#include <cstdint>
#include <cstring>

#include "menu/menu.h"
#include "screen/screen_state.h"

namespace corvana {

char menu_empty_text[1] = "";

char* copy_menu_text(const char* text, std::size_t length) {
  // A block holds at most 65535 bytes, the terminating NUL included.
  if (length >= UINT16_MAX) return nullptr;
  char* copy = static_cast<char*>(alloc_block(static_cast<uint16_t>(length + 1)));
  if (copy && length) std::memcpy(copy, text, length);
  return copy;
}

bool release_menu_text(char*& slot) {
  // Every copy is released, an empty one too, so that no menu keeps heap
  // after its release; only the shared empty text stays.
  if (slot && slot != menu_empty_text) {
    const auto size = static_cast<uint16_t>(std::strlen(slot) + 1);
    if (free_block(slot, size) != 0) return false;
  }
  slot = menu_empty_text;
  return true;
}

}  // namespace corvana
