// corvana-tour: a guided tour of the library on the emulated PC. It starts at
// a menu of its chapters; a chapter is a series of steps, one screen per key,
// and ends back at the menu. It takes the same machine options as
// corvana-install and, like every program on the library, opens the screen
// first and closes it last.
#include <cstdio>

#include "console/console.h"
#include "host/host.h"
#include "screen/screen_setup.h"
#include "tour.h"
#include "window/window.h"

namespace corvana::tour {

namespace {

struct chapter {
  const char* title;  // as the menu lists it; its first letter picks it
  bool (*show)();     // false when the person left it early with Esc
};

// The chapters in the order the menu lists them. A new chapter is one
// function in its own file and one line here.
const chapter chapters[] = {
    {"Windows: pop effects, frames, shadows, stack, pages", windows_chapter},
    {"Dialogs: buttons, window kinds, message boxes", dialogs_chapter},
    {"Menus: definition files loaded, drawn and refused", menus_chapter},
    {"Fields: integers, amounts and dates, checked as typed", fields_chapter},
};
constexpr int chapter_count = sizeof chapters / sizeof chapters[0];

// The menu's last line is not a chapter: choosing it ends the tour.
constexpr int end_item = chapter_count;
constexpr int item_count = chapter_count + 1;
constexpr char end_title[] = "End the tour";

// --- The chapter menu --------------------------------------------------------

constexpr uint8_t menu_attr = 0x30;  // black on cyan; the bar is the same swapped
constexpr uint8_t caption_attr = 0x70;
constexpr int16_t menu_top = 1, menu_left = 8, menu_bottom = 22, menu_right = 71;
constexpr int16_t text_col = menu_left + 4;
constexpr int16_t first_item_row = 8, keys_row = 15;
// A chapter more is a line more: the keys below must still fit.
static_assert(first_item_row + item_count < keys_row, "the chapters run into the keys");
// Every item is as wide as the bar, so moving the bar only recolours cells,
// and no title, however long, can reach the frame: two blank columns stay on
// either side.
constexpr int16_t item_col = menu_left + 3;
constexpr int16_t item_width = menu_right - menu_left - 5;

// "End the tour" stands one blank row below the chapters.
int16_t row_of(int item) {
  return static_cast<int16_t>(first_item_row + item + (item == end_item ? 1 : 0));
}

const char* title_of(int item) { return item < chapter_count ? chapters[item].title : end_title; }

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - ('a' - 'A')) : c; }

// The item a typed key picks: a chapter's number, or the next item after
// the current one, round again, whose title starts with that letter. -1 when
// the key picks nothing.
int item_for_key(uint8_t key, int current) {
  if (key >= '1' && key < '1' + chapter_count) return key - '1';
  for (int k = 1; k <= item_count; ++k) {
    const int i = (current + k) % item_count;
    if (upper(title_of(i)[0]) == upper(static_cast<char>(key))) return i;
  }
  return -1;
}

// One item in the menu's own colours: "1  Windows: ...", the last one with
// no number, padded or cut to the bar's width.
void draw_item(int item) {
  char text[80];
  if (item < chapter_count) {
    std::snprintf(text, sizeof text, "%d  %s", item + 1, title_of(item));
  } else {
    std::snprintf(text, sizeof text, "   %s", end_title);
  }
  write_at(row_of(item), item_col, menu_attr, " %-*.*s ", item_width - 2, item_width - 2, text);
}

// The bar is the item's own cells with foreground and background swapped;
// taking it away gives them the menu's colours again.
void show_bar(int item, bool on) {
  vid_recolour_run(row_of(item), item_col, item_width, on ? swap_attr(menu_attr) : menu_attr);
}

// Shows the menu with the bar on `item` and waits for a choice: the item
// started with Enter (or Space, which every step takes as "go on"), or
// end_item for Esc.
int chapter_menu(int item) {
  paint_background();
  open_window(menu_top, menu_left, menu_bottom, menu_right, 3, menu_attr, 1, 2);
  write_at(3, text_col, menu_attr, "The Corvana library tour");
  write_at(5, text_col, menu_attr, "Each step shows one thing the library does, and the");
  write_at(6, text_col, menu_attr, "line at the bottom of the screen says what it is.");
  for (int i = 0; i < item_count; ++i) draw_item(i);
  write_at(keys_row, text_col, menu_attr, "This menu:     Up, Down, Tab   move the bar");
  write_at(keys_row + 1, text_col, menu_attr,
           "               1 to %d, letter  move it to that line", chapter_count);
  write_at(keys_row + 2, text_col, menu_attr,
           "               Enter           start;  Esc  end the tour");
  write_at(keys_row + 4, text_col, menu_attr, "In a chapter:  any key         the next step");
  write_at(keys_row + 5, text_col, menu_attr,
           "               PgDn            skip the rest of a series");
  write_at(keys_row + 6, text_col, menu_attr, "               Esc             back to this menu");
  write_at(caption_row, 0, caption_attr, " %-78.78s ",
           "The Corvana library tour: Up and Down choose, Enter starts, Esc ends");
  show_bar(item, true);

  for (;;) {
    const uint8_t key = read_key();
    if (key == key_enter || key == ' ') break;
    if (key == key_esc) {
      item = end_item;
      break;
    }
    int next = -1;
    if (key == key_down || key == key_tab) {
      next = (item + 1) % item_count;
    } else if (key == key_up || key == key_shift_tab) {
      next = (item + item_count - 1) % item_count;
    } else {
      next = item_for_key(key, item);
    }
    if (next < 0) {
      reject_beep();
      continue;
    }
    show_bar(item, false);
    item = next;
    show_bar(item, true);
  }
  close_window(3);
  return item;
}

// --- The tour ----------------------------------------------------------------

void run_tour() {
  if (!open_screen()) {
    // Without its save buffer the window layer cannot keep what a window
    // covers: say so and stop before any window opens.
    print_at(0, 0, "The tour needs 4000 bytes of memory for the save buffer.");
    print_at(1, 0, "Press any key.");
    read_key();
    return;
  }
  {
    cursor_guard cursor;
    // A chapter seen to its end moves the bar on to the next one, so that a
    // key at each step goes through the whole tour; one left with Esc keeps it.
    for (int item = 0; (item = chapter_menu(item)) != end_item;) {
      if (chapters[item].show()) ++item;
    }
    // Leave the screen as a DOS prompt would want it.
    vid_scroll_rect(0, 0, last_row, last_col, 0x07, 0, 0);
    vid_set_cursor(0, 0);
  }
  close_screen();
}

}  // namespace

}  // namespace corvana::tour

int main(int argc, char** argv) {
  corvana::host::ProgramInfo info{
      "corvana-tour",
      CORVANA_VERSION,
      "A guided tour of the Corvana screen library on an emulated PC.",
      corvana::tour::run_tour,
      true,  // its windows' save files and sample menus go on a scratch drive
      true,  // the process ends with the tour
  };
  return corvana::host::host_main(argc, argv, info);
}
