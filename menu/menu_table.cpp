/*
 * Holds the menu slots and empties them without freeing any record.
 */
#include "menu/menu.h"

namespace corvana {

menu_record* menu_table[menu_slots + 1] = {};

int16_t clear_menus() {
  for (menu_record*& slot : menu_table) slot = nullptr;
  return 1;
}

}  // namespace corvana
