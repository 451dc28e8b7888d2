// corvana-tour: a guided tour of the library on the emulated PC, one screen
// per step. It takes the same machine options as corvana-install and, like
// every program on the library, opens the screen first and closes it last.
#include "console/console.h"
#include "examples/tour/tour.h"
#include "pc/host_main.h"
#include "screen/screen_setup.h"
#include "window/window.h"

namespace corvana::tour {

namespace {

struct chapter {
  const char* title;  // as the title screen lists it
  bool (*show)();     // false when the person ended the tour
};

// The chapters in the order the tour shows them. A new chapter is one
// function in its own file and one line here.
const chapter chapters[] = {
    {"Windows: pop effects, frames, shadows, stack, pages", windows_chapter},
    {"Menus: a menu file loaded and drawn, files refused", menus_chapter},
    {"Dialogs: one to five buttons, window kinds, message boxes", dialogs_chapter},
    {"Fields: integers, amounts and dates, checked as typed", fields_chapter},
};

// What the tour is and how to move through it.
bool title_screen() {
  paint_background();
  const uint8_t attr = 0x30;  // black on cyan
  open_window(3, 8, 19, 71, 3, attr, 1, 2);
  write_at(5, 12, attr, "The Corvana library tour");
  write_at(7, 12, attr, "Each step shows one thing the library does, and the");
  write_at(8, 12, attr, "line at the bottom of the screen says what it is.");
  write_at(10, 12, attr, "Any key     the next step");
  write_at(11, 12, attr, "PgDn        skip the rest of a series");
  write_at(12, 12, attr, "Esc         end the tour");
  write_at(14, 12, attr, "Chapters:");
  int16_t row = 15;
  int number = 1;
  for (const chapter& c : chapters) write_at(row++, 14, attr, "%d. %s", number++, c.title);
  answer a = wait_step("The Corvana library tour");
  close_window(3);
  return a != answer::quit;
}

void run_tour() {
  if (!open_screen()) {
    // Without its save buffer the window layer cannot keep what a window
    // covers: say so and stop before any window opens.
    print_at(0, 0, "The tour needs 4000 bytes of memory for the save buffer.");
    wait_step("Not enough memory to start");
    return;
  }
  int16_t cursor_kind = get_cursor_kind();
  hide_cursor();

  bool going_on = title_screen();
  for (const chapter& c : chapters) {
    if (!going_on) break;
    going_on = c.show();
  }

  // Leave the screen as a DOS prompt would want it.
  vid_scroll_rect(0, 0, 24, 79, 0x07, 0, 0);
  vid_set_cursor(0, 0);
  set_cursor_kind(cursor_kind);
  close_screen();
}

}  // namespace

}  // namespace corvana::tour

int main(int argc, char** argv) {
  corvana::pc::ProgramInfo info{
      "corvana-tour",
      CORVANA_VERSION,
      "A guided tour of the Corvana screen library on an emulated PC.",
      corvana::tour::run_tour,
  };
  return corvana::pc::host_main(argc, argv, info);
}
