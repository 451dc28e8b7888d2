// The console's own state: the two display pages and the function-key mask
// with the number its help line shows.
#include "console/console.h"

namespace corvana {

int16_t current_page = 0;
int16_t displayed_page = 0;
int16_t fkey_mask = 0;  // every function key starts disabled
int16_t help_index = 0;

void reset_console_state() {
  current_page = 0;
  displayed_page = 0;
  fkey_mask = 0;
  help_index = 0;
}

}  // namespace corvana
