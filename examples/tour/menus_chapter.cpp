// The menus chapter: a menu definition file loaded into the menu store and
// drawn the way a program that keeps its menus there would draw it, then the
// files the loader refuses and what it tells the person about each.
#include <cstdio>
#include <cstring>

#include "console/console.h"
#include "tour.h"
#include "tour_menu_files.h"
#include "menu/menu.h"
#include "pc/pc.h"
#include "window/window.h"

namespace corvana::tour {

namespace {

constexpr uint8_t window_attr = 0x1F;  // bright white on blue
constexpr char folder[] = "C:\\MENUS";

// The DOS path of a sample file.
struct path_of {
  explicit path_of(const char* name) { std::snprintf(text, sizeof text, "%s\\%s", folder, name); }
  char text[32];
};

// Puts the sample files in C:\MENUS, as an installation would: false when
// the drive would not take them.
bool put_menu_files() {
  pc::dos_mkdir(folder);  // an earlier tour may have made it
  for (std::size_t i = 0; i < menu_file_count; ++i) {
    std::FILE* f = pc::dos_fopen(path_of(menu_files[i].name).text, "wb");
    if (!f) return false;
    bool written = std::fwrite(menu_files[i].bytes, 1, menu_files[i].size, f) == menu_files[i].size;
    if (std::fclose(f) != 0 || !written) return false;
  }
  return true;
}

// The lowest empty slot: the number the next new menu takes.
int16_t next_menu_number() {
  int16_t n = 1;
  while (n <= menu_slots && get_menu(n)) ++n;
  return n;
}

// Items that hold a text of their own: those the reading got to.
int items_read(const menu_record& m) {
  int count = 0;
  for (int16_t k = 1; k <= menu_items; ++k) count += m.strings[k] != menu_empty_text;
  return count;
}

// Draws menu n as a program keeping its menus in the store would: a framed
// window at the menu's row and column, as wide as its texts, the title in
// the top edge; items in the first attribute, the bar on the first available
// item in the second, items not available in the third. False, with nothing
// drawn, when the menu would not fit above the caption line.
bool draw_menu(int16_t n) {
  const menu_record* m = get_menu(n);
  if (!m) return false;
  const int16_t top = m->row, left = m->col;
  const int bottom = top + m->numitems + 1, right = left + m->width + 1;
  if (top < 0 || left < 0 || bottom >= caption_row - 1 || right >= last_col) return false;
  const uint8_t normal = m->attributes[0], bar = m->attributes[1], dim = m->attributes[2];
  open_window(top, left, static_cast<int16_t>(bottom), static_cast<int16_t>(right), 3, normal, 1,
              1);
  const char* title = get_menu_string(n, 0);
  const int title_length = static_cast<int>(std::strlen(title));
  write_at(top, static_cast<int16_t>(left + (m->width + 2 - title_length) / 2), normal, "%s",
           title);
  bool bar_placed = false;
  for (int16_t k = 1; k <= m->numitems; ++k) {
    uint8_t attr = dim;
    if (get_menu_avail(n, k)) {
      attr = bar_placed ? normal : bar;
      bar_placed = true;
    }
    write_at(static_cast<int16_t>(top + k), static_cast<int16_t>(left + 1), attr, "%-*.*s",
             m->width, m->width, get_menu_string(n, k));
  }
  return true;
}

// The record beside the menu, field by field.
void show_record(int16_t n) {
  const menu_record& m = *get_menu(n);
  const int16_t top = 1, left = 35, col = left + 2;
  open_window(top, left, 22, 78, 2, window_attr, 1, 1);
  int16_t row = top + 1;
  // The call and its result take a line each: together they are wider than
  // the window.
  write_at(row++, col, window_attr, "load_menu(\"%s\")", path_of("ACCOUNTS.MNU").text);
  write_at(row++, col, window_attr, "gave %d, the menu's number in the store", n);
  ++row;
  write_at(row++, col, window_attr, "title      \"%s\"", get_menu_string(n, 0));
  write_at(row++, col, window_attr, "number %-3d numitems %-3d dispnum %d", m.number, m.numitems,
           m.dispnum);
  write_at(row++, col, window_attr, "width %-4d row %-3d col %-3d base help %d", m.width, m.row,
           m.col, m.base_help);
  write_at(row++, col, window_attr, "attributes %02Xh %02Xh %02Xh", m.attributes[0],
           m.attributes[1], m.attributes[2]);
  ++row;
  write_at(row++, col, window_attr, "avail  item");
  for (int16_t k = 1; k <= m.numitems && row < 20; ++k)
    write_at(row++, col, window_attr, "  %d    %s", get_menu_avail(n, k), get_menu_string(n, k));
  ++row;
  write_at(row++, col, window_attr, "The store only holds the menu; drawing");
  write_at(row++, col, window_attr, "it, as on the left, is the program's.");
}

bool loaded_menu() {
  paint_background();
  const int16_t n = load_menu(path_of("ACCOUNTS.MNU").text);
  if (n == 0) return wait_step("The sample menu did not load") != answer::quit;
  const bool drawn = draw_menu(n);
  show_record(n);
  const answer a = wait_step("ACCOUNTS.MNU loaded and drawn from its record");
  close_window(2);
  if (drawn) close_window(3);
  return a != answer::quit;
}

// --- The files the loader refuses ------------------------------------------

struct refused_file {
  const char* name;
  const char* fault;
};
const refused_file refused_files[] = {
    {"NONUMBER.MNU", "Its item count is a word, not a number."},
    {"BADATTR.MNU", "Its third attribute is not hexadecimal."},
    {"SHORTITM.MNU", "It promises five items and gives three."},
    {"FEWFLAGS.MNU", "Twelve items need two avail lines; it has one."},
    {"MISSING.MNU", "There is no such file."},
};

// Loads one refused file under a window that says what it lacks; the
// loader's messages come over it and wait for their own keys.
answer refused(const refused_file& file) {
  const int16_t top = 1, left = 4, col = left + 2;
  open_window(top, left, 7, 75, 2, window_attr, 1, 1);
  const path_of path(file.name);
  write_at(top + 1, col, window_attr, "load_menu(\"%s\")", path.text);
  write_at(top + 2, col, window_attr, "%s", file.fault);
  char caption[81];
  std::snprintf(caption, sizeof caption, " %-78s ", "Each message waits for Enter, Space or Esc");
  write_at(caption_row, 0, 0x70, "%s", caption);

  const int16_t slot = next_menu_number();
  const int16_t n = load_menu(path.text);
  write_at(top + 4, col, window_attr, "load_menu gave %d; menu %d stays as far as it was read:", n,
           slot);
  if (const menu_record* m = get_menu(slot)) {
    write_at(top + 5, col, window_attr, "title \"%s\", numitems %d, %d item texts",
             get_menu_string(slot, 0), m->numitems, items_read(*m));
  }
  char what[80];
  std::snprintf(what, sizeof what, "%s refused; release_menu(%d) gives its memory back", file.name,
                slot);
  const answer a = wait_step(what);
  release_menu(slot);
  close_window(2);
  return a;
}

}  // namespace

bool menus_chapter() {
  if (!put_menu_files()) {
    paint_background();
    return wait_step("Drive C would not take the sample menu files") != answer::quit;
  }
  bool going_on = loaded_menu();
  for (const refused_file& file : refused_files) {
    if (!going_on) break;
    going_on = refused(file) != answer::quit;
  }
  release_all_menus();
  return going_on;
}

}  // namespace corvana::tour
