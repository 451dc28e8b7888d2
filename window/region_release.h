// Internal to the window layer.
#pragma once

namespace corvana {

// Gives back the top entry's heap copy when no restore took it: a window
// closed straight from the save buffer (effect 6) or discarded (a number
// above 7) would otherwise keep its block for the rest of the run.
void release_region();

}  // namespace corvana
