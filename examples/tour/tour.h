// The library tour: what every chapter shares (the patterned background, the
// caption line that ends each step, text at a place) and the chapters.
#pragma once

#include <cstdint>

#include "screen/screen_state.h"

namespace corvana::tour {

// The bottom row belongs to the caption; chapters draw on rows 0..23.
inline constexpr int16_t caption_row = last_row;

// How the person ended a step.
enum class answer { next, skip, quit };

// Fills rows 0..23 with bands of shading whose colours shift from row to
// row, so that a window giving back the wrong cells leaves a visible seam.
void paint_background();

// Writes `what` on the caption row with the keys a step takes and waits for
// a key: Esc asks to leave the chapter for the chapter menu, PgDn to skip the
// rest of a series.
answer wait_step(const char* what);

// Writes printf-style text at (row, col) in attr, cut at the right edge of
// the screen.
void write_at(int16_t row, int16_t col, uint8_t attr, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

// The chapters, started from the chapter menu. Each returns false when the
// person left it early with Esc, having closed every window it opened.
bool windows_chapter();
bool menus_chapter();
bool dialogs_chapter();
bool fields_chapter();

}  // namespace corvana::tour
