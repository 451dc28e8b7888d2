// Internal to the window layer.
#pragma once

namespace corvana {

// Gives back the top entry's heap copy when no restore took it: a window
// closed straight from the save buffer (effect 6) or discarded (a number
// above 7) would otherwise keep its block for the rest of the run.
void release_region();

// Forgets every heap copy, for reset_window_state. Nothing is given back: a
// copy belongs to the heap of the machine it was made on, which may be gone
// or may not be the current one.
void forget_region_copies();

}  // namespace corvana
