// The display probes: what the adapter's BIOS and the monochrome status port
// answer, as a display-type code.
#include "console/console.h"
#include "pc/pc.h"

namespace corvana {

int16_t probe_vga() {
  pc::Regs r;
  r.ax = 0x1A00;
  pc::int10(r);
  if (r.al() != 0x1A) return -1;  // no display-combination service
  switch (r.bl()) {
    case 0x02:
      return 1;  // CGA
    case 0x04:
      return 6;  // EGA, colour display
    case 0x05:   // EGA, monochrome display
    case 0x06:   // professional graphics adapter
      return 4;
    case 0x07:  // VGA, monochrome display
    case 0x0B:  // MCGA, monochrome display
      return 12;
    case 0x08:  // VGA, colour display
    case 0x0C:  // MCGA, colour display
      return 11;
    default:
      return 0;  // monochrome adapter, or a code not known
  }
}

int16_t probe_ega() {
  pc::Regs r;
  r.ah(0x12);
  r.bl(0x10);
  pc::int10(r);
  if (r.bl() == 0x10) return 0;                              // nothing answered
  if (r.bh() == 1) return 4;                                 // monochrome display
  if (r.cl() == 8) return 5;                                 // switch setting 8
  if (r.bl() <= 3) return static_cast<int16_t>(6 + r.bl());  // 64 KB to 256 KB
  return 4;
}

int16_t probe_hercules() {
  // Bit 7 of the later readings is held against bit 3 of the first, so only
  // a first reading with bit 3 clear and a later one with bit 7 clear give 10.
  int remembered = pc::inp(0x3BA) & 0x08;
  for (int i = 0; i < 25000; ++i) {
    if ((pc::inp(0x3BA) & 0x80) == remembered) return 10;
  }
  return 0;
}

}  // namespace corvana
