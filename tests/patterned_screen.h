// A patterned screen, for tests that draw over it and look at what is left.
#pragma once

#include <cstdint>

#include "console/console.h"

namespace corvana::testing {

// Every cell different from its neighbours, and no attribute equal to the
// shadow's (07) or to those the tests draw in.
inline uint8_t pattern_ch(int r, int c) { return static_cast<uint8_t>('a' + (r * 7 + c) % 26); }
inline uint8_t pattern_attr(int r, int c) { return static_cast<uint8_t>(0x20 + (r + c) % 7); }

inline void paint_pattern() {
  for (int16_t r = 0; r < 25; ++r) {
    for (int16_t c = 0; c < 80; ++c) vid_write_run(r, c, 1, pattern_ch(r, c), pattern_attr(r, c));
  }
}

}  // namespace corvana::testing
