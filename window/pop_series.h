// The series of corner-piece rectangles that the exploding and imploding
// windows run through, shared by both animations so that an implode retraces
// an explode exactly.
#pragma once

#include <cstdint>

namespace corvana {

struct pop_rect {
  int16_t top, left, bottom, right;
};

struct pop_series {
  int16_t top, left, bottom, right;  // the window rectangle
  int dy, dx;                        // row and column step, each at least 1
  int count;                         // rectangles in the series

  // The rectangle `steps` steps in from the window's edges (0: the window).
  pop_rect inward(int steps) const {
    return {static_cast<int16_t>(top + steps * dy), static_cast<int16_t>(left + steps * dx),
            static_cast<int16_t>(bottom - steps * dy), static_cast<int16_t>(right - steps * dx)};
  }
};

// Steps that keep roughly the window's shape, and the number of rectangles
// that fit inside it at those steps; the innermost one reached is left out,
// so every rectangle of the series is at least 2 rows high and 2 wide.
pop_series make_pop_series(int16_t top, int16_t left, int16_t bottom, int16_t right);

}  // namespace corvana
