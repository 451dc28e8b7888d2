// Default pop effects by display type: the monochrome displays keep the
// covered area in memory, the others use the next display page.
#include "screen/screen_state.h"

namespace corvana {

namespace {
bool keeps_in_memory() { return display_type == 0 || display_type == 4 || display_type == 10; }
}  // namespace

int16_t dialog_pop_effect() { return keeps_in_memory() ? 3 : 4; }

int16_t alternate_pop_effect() { return keeps_in_memory() ? 2 : 7; }

}  // namespace corvana
