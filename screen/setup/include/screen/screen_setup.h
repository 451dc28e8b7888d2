// Screen start-up and shutdown, and the detection of the display adapter
// with its settings file (C:\attrib.dat) behind them. A program opens the
// screen before its first window, dialog or field and closes it last.
#pragma once

#include <cstdint>

namespace corvana {

extern char settings_dir[30];  // "C:\": where attrib.dat lives

// Allocates the save buffer, empties the menu table, detects the display
// and chooses the palette: 1, or 0 when the save buffer cannot be had.
int16_t open_screen();
// Releases the save buffer: always 1.
int16_t close_screen();

// Puts the static state of every layer back to its start values, for a fresh
// run on a new machine: the console's pages and function keys, the screen
// state, settings_dir, the menu table, the window stack and its heap copies.
// Frees nothing. The save buffer, menus and window copies of the last run are
// forgotten, not given back: they belong to the heap of the machine they came
// from, which may be gone, and giving them to the current one would spoil its
// count. A run that wants its heap back closes its windows, releases its
// menus and closes the screen before it ends.
void reset_library_state();

// The display-type code, from the settings file, the BIOS queries or the
// user; rewrites the settings file, or ends the program with exit code 0
// when one that exists cannot be replaced. A settings file that cannot be
// made or written is told on standard error and the run goes on without it.
int16_t detect_display();

// Sets video mode 3, shows four words in four colours and asks in two
// dialogs how they look: 1 different colours, 2 illegible, 3 shades of one
// colour; 0 when the dialogs could not be shown (no screen), so no one
// answered. Row 6 is blank again afterwards, and the cursor is back where it
// was, with its former kind.
int16_t ask_display_question();

}  // namespace corvana
