// The BIOS keyboard services.
#include "console/console.h"
#include "pc/pc.h"

namespace corvana {

uint16_t bios_read_key() {
  pc::Regs r;
  r.ah(0x00);
  pc::int16(r);
  return r.ax;
}

int16_t bios_key_waiting() {
  pc::Regs r;
  r.ah(0x01);
  pc::int16(r);
  return r.zero ? 0 : 1;
}

}  // namespace corvana
