// Memory blocks of at most 65535 bytes from the C library's heap.
#include <cstring>

#include "pc/pc.h"
#include "screen/screen_state.h"

namespace corvana {

void* alloc_block(uint16_t size) {
  void* block = pc::heap_alloc(size);
  if (block) std::memset(block, 0, size);
  return block;
}

int16_t free_block(void* block, uint16_t size) {
  (void)size;  // the heap knows each block's size
  pc::heap_free(block);
  return 0;
}

int16_t copy_block(const void* source, void* destination, uint16_t count) {
  if (source && destination) std::memmove(destination, source, count);
  return 1;
}

int16_t fill_block(void* block, uint16_t count, uint8_t value) {
  if (block) std::memset(block, value, count);
  return 1;
}

}  // namespace corvana
