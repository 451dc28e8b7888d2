// The menu store: menus made empty and filled by calls, their texts in heap
// copies, and every failure told to the user in a message box.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "dialog/dialog.h"
#include "menu/menu.h"
#include "menu_texts.h"
#include "screen/screen_state.h"

namespace corvana {

namespace {

constexpr uint8_t separator_char = 0xC4;  // the horizontal line of code page 437
constexpr int16_t separator_most = 59;
constexpr int16_t new_menu_width = 2;

// Menu n, or null when n names no menu.
menu_record* find_menu(int16_t n) { return n >= 1 && n <= menu_slots ? menu_table[n] : nullptr; }

// Menu n, or null after telling the user that there is none.
menu_record* existing_menu(int16_t n) {
  menu_record* m = find_menu(n);
  if (!m) menu_error(8);
  return m;
}

bool is_item(int16_t k) { return k >= 1 && k <= menu_items; }

std::size_t text_length(const char* text) { return text ? std::strlen(text) : 0; }

// Puts a copy of text in slot in place of what it held. The copy is made
// first, so that a text taken from the slot itself can be given again.
// Returns 0 with the message given when the release or the copy failed; the
// slot then holds no text.
int16_t put_text(char*& slot, const char* text, std::size_t length) {
  char* copy = copy_menu_text(text, length);
  if (!release_menu_text(slot)) {
    menu_error(3);
    release_menu_text(copy);
    slot = nullptr;
    return 0;
  }
  slot = copy;
  if (!copy) {
    menu_error(2);
    return 0;
  }
  return 1;
}

// Items are held from string 1; an add or a replace of item k.
int16_t put_item(int16_t n, int16_t k, const char* text, bool counts) {
  menu_record* m = existing_menu(n);
  if (!m) return 0;
  if (!is_item(k)) {
    menu_error(6);
    return 0;
  }
  const std::size_t length = text_length(text);
  if (!put_text(m->strings[k], text, length)) return 0;
  if (counts) m->numitems = static_cast<int16_t>(m->numitems + 1);
  m->avail[k - 1] = 1;
  // Both as unsigned 16-bit numbers, as the width has always been compared.
  if (static_cast<uint16_t>(m->width) < static_cast<uint16_t>(length))
    m->width = static_cast<int16_t>(length);
  return 1;
}

const char* const error_texts[] = {
    "complete a menu operation",  // any code the store does not pass
    "release null string",
    "get memory for menus",
    "release a string",
    "release a menu",
    "Fit this menu",
    "add string",
    "delete string",
    "reference a menu",
    "load menu from file",
};

}  // namespace

int16_t menu_error(int16_t code) {
  const char* what = error_texts[code >= 1 && code <= 9 ? code : 0];
  char message[64];
  std::snprintf(message, sizeof message, "%s%s", "Could not ", what);
  message_box(10, 10, message, 0x30);
  return 1;
}

int16_t new_menu() {
  int16_t n = 1;
  while (n <= menu_slots && menu_table[n]) ++n;
  if (n > menu_slots) {
    menu_error(5);
    return 0;
  }
  auto* m = static_cast<menu_record*>(alloc_block(sizeof(menu_record)));
  if (!m) {
    menu_error(2);
    return 0;
  }
  for (char*& s : m->strings) s = menu_empty_text;
  m->number = n;
  m->width = new_menu_width;
  menu_table[n] = m;
  return n;
}

int16_t release_menu(int16_t n) {
  if (n == 0) return 0;
  menu_record* m = existing_menu(n);
  if (!m) return 0;
  m->number = 0;
  for (char*& s : m->strings) {
    if (!release_menu_text(s)) {
      menu_error(3);
      return 0;
    }
  }
  if (free_block(m, sizeof(menu_record)) != 0) {
    menu_error(4);
    return 0;
  }
  menu_table[n] = nullptr;
  return 1;
}

int16_t release_all_menus() {
  // By slot: the menu in slot n is menu n, whatever its record now says.
  for (int16_t n = 1; n <= menu_slots; ++n) {
    if (menu_table[n]) release_menu(n);
  }
  return 1;
}

int16_t add_menu_string(int16_t n, int16_t k, const char* text) {
  return put_item(n, k, text, true);
}

int16_t replace_menu_string(int16_t n, int16_t k, const char* text) {
  return put_item(n, k, text, false);
}

int16_t delete_menu_string(int16_t n, int16_t k) {
  menu_record* m = existing_menu(n);
  if (!m) return 0;
  if (!is_item(k)) {
    menu_error(7);
    return 0;
  }
  if (!release_menu_text(m->strings[k])) {
    menu_error(3);
    return 0;
  }
  m->avail[k - 1] = 0;
  if (m->numitems > 0) --m->numitems;
  return 1;
}

int16_t set_menu_title(int16_t n, const char* text) {
  menu_record* m = existing_menu(n);
  if (!m) return 0;
  const std::size_t length = text_length(text);
  if (!put_text(m->strings[0], text, length)) return 0;
  // The title counts one character less than an item.
  if (length != 0 && static_cast<uint16_t>(m->width) < static_cast<uint16_t>(length - 1))
    m->width = static_cast<int16_t>(length - 1);
  return 1;
}

int16_t add_menu_separator(int16_t n, int16_t k) {
  const int16_t width = get_menu_width(n);
  if (width == -1) return 0;
  char line[separator_most + 1] = {};
  std::memset(line, separator_char,
              static_cast<std::size_t>(std::clamp<int16_t>(width, 0, separator_most)));
  replace_menu_string(n, k, line);
  set_menu_avail(n, k, 0);
  return 1;
}

const char* get_menu_string(int16_t n, int16_t k) {
  menu_record* m = existing_menu(n);
  if (!m || k < 0 || k > menu_items || !m->strings[k]) return menu_empty_text;
  return m->strings[k];
}

int16_t set_menu_avail(int16_t n, int16_t k, int16_t value) {
  menu_record* m = existing_menu(n);
  if (!m || !is_item(k)) return 0;
  m->avail[k - 1] = value;
  return 1;
}

int16_t get_menu_avail(int16_t n, int16_t k) {
  menu_record* m = existing_menu(n);
  return m && is_item(k) ? m->avail[k - 1] : 0;
}

namespace {

// Stores value in the field of menu n: 1, or 0 when there is no such menu.
int16_t set_field(int16_t n, int16_t menu_record::*field, int16_t value) {
  menu_record* m = existing_menu(n);
  if (!m) return 0;
  m->*field = value;
  return 1;
}

// The field of menu n, or -1 when there is no such menu.
int16_t get_field(int16_t n, int16_t menu_record::*field) {
  menu_record* m = existing_menu(n);
  return m ? m->*field : -1;
}

// Stores value when it lies from 0 to most, else 0: the value it replaced,
// or -1 when there is no such menu.
int16_t set_place(int16_t n, int16_t menu_record::*field, int16_t value, int16_t most) {
  menu_record* m = existing_menu(n);
  if (!m) return -1;
  const int16_t previous = m->*field;
  m->*field = value >= 0 && value <= most ? value : 0;
  return previous;
}

}  // namespace

int16_t set_menu_numitems(int16_t n, int16_t value) {
  return set_field(n, &menu_record::numitems, value);
}
int16_t get_menu_numitems(int16_t n) { return get_field(n, &menu_record::numitems); }
int16_t set_menu_dispnum(int16_t n, int16_t value) {
  return set_field(n, &menu_record::dispnum, value);
}
int16_t get_menu_dispnum(int16_t n) { return get_field(n, &menu_record::dispnum); }
int16_t set_menu_width(int16_t n, int16_t value) {
  return set_field(n, &menu_record::width, value);
}
int16_t get_menu_width(int16_t n) { return get_field(n, &menu_record::width); }
int16_t set_menu_base_help(int16_t n, int16_t value) {
  return set_field(n, &menu_record::base_help, value);
}
int16_t set_menu_row(int16_t n, int16_t row) {
  return set_place(n, &menu_record::row, row, last_row);
}
int16_t set_menu_col(int16_t n, int16_t col) {
  return set_place(n, &menu_record::col, col, last_col);
}

int16_t set_menu_attributes(int16_t n, const uint8_t* attributes) {
  menu_record* m = existing_menu(n);
  if (!m || !attributes) return 0;
  std::copy(attributes, attributes + 3, m->attributes);
  return 1;
}

menu_record* get_menu(int16_t n) { return find_menu(n); }

}  // namespace corvana
