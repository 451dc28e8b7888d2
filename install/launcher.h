// The launcher batch file KESTO.BAT (internal to the installer).
#pragma once

#include <cstdio>

namespace corvana::installer {

// Writes the launcher's 30 lines to f: change to `directory` and start the
// graphics or the character edition. Shows the mouse-driver reminder on rows
// 21 and 22 for the graphics edition. False when a write failed.
bool write_launcher(std::FILE* f, const char* directory, bool graphics);

}  // namespace corvana::installer
