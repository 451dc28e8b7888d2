// Menus: the table of 50 menu slots, the store that fills them, and the
// loader of menu definition files. The store only holds menus; whoever shows
// one reads its record.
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

// --- The menu store ---------------------------------------------------------
// n is a menu number (1..50), k a string number: 1..30 for the items, 0 the
// title where a call takes it. A number outside its range is refused like
// a missing menu or item (see docs/behaviour.md).

// The text every empty string points to; never freed.
extern char menu_empty_text[1];

int16_t new_menu();  // the new menu's number, or 0
int16_t release_menu(int16_t n);
int16_t release_all_menus();  // 1

int16_t add_menu_string(int16_t n, int16_t k, const char* text);
int16_t replace_menu_string(int16_t n, int16_t k, const char* text);
int16_t delete_menu_string(int16_t n, int16_t k);
int16_t set_menu_title(int16_t n, const char* text);
int16_t add_menu_separator(int16_t n, int16_t k);
const char* get_menu_string(int16_t n, int16_t k);  // never null

int16_t set_menu_avail(int16_t n, int16_t k, int16_t value);
int16_t get_menu_avail(int16_t n, int16_t k);
int16_t set_menu_numitems(int16_t n, int16_t value);
int16_t get_menu_numitems(int16_t n);  // -1 when menu n does not exist
int16_t set_menu_dispnum(int16_t n, int16_t value);
int16_t get_menu_dispnum(int16_t n);  // -1 when menu n does not exist
int16_t set_menu_width(int16_t n, int16_t value);
int16_t get_menu_width(int16_t n);                                  // -1 when menu n does not exist
int16_t set_menu_row(int16_t n, int16_t row);                       // the previous row, or -1
int16_t set_menu_col(int16_t n, int16_t col);                       // the previous column, or -1
int16_t set_menu_attributes(int16_t n, const uint8_t* attributes);  // three bytes
int16_t set_menu_base_help(int16_t n, int16_t value);
menu_record* get_menu(int16_t n);  // null when menu n does not exist; no message

// "Could not " and what failed (codes 1..9), in a message box: 1.
int16_t menu_error(int16_t code);

// --- Menu definition files --------------------------------------------------

// A new menu filled from the file: its number, or 0 when no menu was made or
// the file was not read whole (the menu then stays, as far as it was read).
int16_t load_menu(const char* file_name);
// Fills a record fresh from new_menu: 1 when the whole file was read.
int16_t read_menu_file(menu_record* menu, const char* file_name);

}  // namespace corvana
