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

// The display-type code, from the settings file, the BIOS queries or the
// user; rewrites the settings file, or ends the program with exit code 0
// when it cannot be written.
int16_t detect_display();

// Sets video mode 3, shows four words in four colours and asks in two
// dialogs how they look: 1 different colours, 2 illegible, 3 shades of one
// colour. Row 6 is blank again afterwards, and the cursor is back where it
// was, with its former kind.
int16_t ask_display_question();

}  // namespace corvana
