/*
 * Checks a drive's free space, as DOS reports it, against a required size.
 */
#include "install/install.h"
#include "pc/pc.h"

namespace corvana::installer {

int16_t lacks_disk_space(char drive, double required) {
  char letter = drive;
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 32);
  pc::Regs r;
  r.ah(0x36);
  // Drives count from 1, 0 meaning the current one: C gives 3.
  r.dl(static_cast<uint8_t>(letter - 64));
  pc::int21(r);
  if (r.ax == 0xFFFF) return 1;
  double free_bytes =
      static_cast<double>(r.ax) * static_cast<double>(r.bx) * static_cast<double>(r.cx);
  return free_bytes >= required ? 0 : 1;
}

}  // namespace corvana::installer
