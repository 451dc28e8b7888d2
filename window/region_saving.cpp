// The screen area under the top window: read into the save buffer, kept in a
// heap block of its own or, when the heap is exhausted, in the save file
// wnd<N>.sav, and brought back into the save buffer when the window closes.
//
// A rectangle larger than the save buffer is cut, not refused: the save
// services stop reading when the buffer is full, so the first 4000 bytes in
// the rectangle's order are what is kept, written and read back, and an
// empty rectangle (bottom above top or right left of left) keeps 0 bytes.
#include <cstdint>
#include <cstdio>

#include "console/console.h"
#include "pc/pc.h"
#include "region_release.h"
#include "screen/screen_state.h"
#include "window/window.h"

namespace corvana {

namespace {

// The size of each heap copy as it was made, so that a restore given another
// rectangle never reads past the block, and a block already given back is
// never read or freed again.
struct heap_copy {
  const uint8_t* block;
  uint16_t bytes;
};
heap_copy heap_copies[window_stack_size] = {};

// Bytes of the rectangle that pass through the save buffer.
uint16_t region_bytes(int16_t top, int16_t left, int16_t bottom, int16_t right) {
  const int64_t h = int64_t{bottom} - top + 1, w = int64_t{right} - left + 1;
  if (!save_buffer || h <= 0 || w <= 0) return 0;
  return static_cast<uint16_t>(2 * h * w < save_buffer_bytes ? 2 * h * w : save_buffer_bytes);
}

// The top entry, or null when the stack index names none.
window_entry* top_entry() {
  return free_windows >= 0 && free_windows < window_stack_size ? &window_stack[free_windows]
                                                               : nullptr;
}

// The save file of the top entry, "%swnd%u.sav" with the directory prefix
// and the entry's index: the first window opened uses wnd19.sav.
std::FILE* open_save_file(const char* mode) {
  char name[sizeof save_file_dir + 16];
  std::snprintf(name, sizeof name, "%.*swnd%u.sav", static_cast<int>(sizeof save_file_dir - 1),
                save_file_dir, static_cast<unsigned>(static_cast<uint16_t>(free_windows)));
  return pc::dos_fopen(name, mode);
}

void report_file_error(const char* message) {
  vid_write_text(message);
  error_beep();
}

void keep_copy(uint16_t size) {
  if (window_entry* e = top_entry()) {
    if (auto* block = static_cast<uint8_t*>(alloc_block(size))) {
      copy_block(save_buffer, block, size);
      e->saved_block = block;
      heap_copies[free_windows] = {block, size};
      return;
    }
  }
  std::FILE* f = open_save_file("wb");
  if (!f) return report_file_error("Error opening file!");
  if (pc::dos_write(f, save_buffer, size) != size) report_file_error("Error writing file!");
  std::fclose(f);
}

// The top entry's heap copy, or null when it has none (or the entry's block
// is not one this layer made and has not yet given back).
heap_copy* live_copy() {
  window_entry* e = top_entry();
  if (!e || !e->saved_block) return nullptr;
  heap_copy& kept = heap_copies[free_windows];
  return kept.block == e->saved_block ? &kept : nullptr;
}

void give_back(heap_copy& kept) {
  free_block(const_cast<uint8_t*>(kept.block), kept.bytes);
  kept = {};
}

void take_copy_back(uint16_t size) {
  window_entry* e = top_entry();
  if (e && e->saved_block) {
    if (heap_copy* kept = live_copy()) {
      copy_block(kept->block, save_buffer, size < kept->bytes ? size : kept->bytes);
      give_back(*kept);
    }
    return;
  }
  std::FILE* f = open_save_file("rb");
  if (!f) return report_file_error("Error opening file!");
  if (pc::dos_read(f, save_buffer, size) != size) report_file_error("Error reading file!");
  std::fclose(f);
}

}  // namespace

int16_t save_region(int16_t top, int16_t left, int16_t bottom, int16_t right, int16_t order,
                    int16_t keep) {
  const uint16_t size = region_bytes(top, left, bottom, right);
  cursor_guard cursor;
  if (order != 0) {
    save_rect_rows(top, left, bottom, right);
  } else {
    save_rect_columns(top, left, bottom, right);
  }
  if (keep != 0 && save_buffer) keep_copy(size);
  return 1;
}

int16_t restore_region(int16_t top, int16_t left, int16_t bottom, int16_t right) {
  const uint16_t size = region_bytes(top, left, bottom, right);
  cursor_guard cursor;
  if (save_buffer) take_copy_back(size);
  return 1;
}

void release_region() {
  if (heap_copy* kept = live_copy()) give_back(*kept);
}

void forget_region_copies() {
  for (heap_copy& kept : heap_copies) kept = {};
}

}  // namespace corvana
