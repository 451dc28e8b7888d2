#include "field/field.h"

namespace corvana {

// Number and date fields are not offered yet: their types have no
// conversion, so the driver refuses to open them.
int16_t format_number_or_date(char*, const field_value*, int16_t, int16_t*) { return 0; }

int16_t parse_number_or_date(char*, field_value*, int16_t, double, double, const int16_t*) {
  return 0;
}

}  // namespace corvana
