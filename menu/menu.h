// Menus: the table of 50 menu slots, filled by the menu store.
#pragma once

#include <cstdint>

namespace corvana {

inline constexpr int16_t menu_slots = 50;
inline constexpr int16_t menu_items = 30;

// One menu: its title (string 0) and up to 30 items, and how it is shown.
struct menu_record {
  char* strings[menu_items + 1];
  int16_t avail[menu_items];
  int16_t number;
  int16_t base_help;
  int16_t numitems;
  int16_t dispnum;
  int16_t width;
  int16_t row;
  int16_t col;
  uint8_t attributes[3];
};

// Slot n (1..50) holds menu number n; index 0 is unused.
extern menu_record* menu_table[menu_slots + 1];

// Empties every slot; frees nothing.
int16_t clear_menus();

}  // namespace corvana
