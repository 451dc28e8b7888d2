// The DOS clock services.
#include "console/console.h"
#include "pc/pc.h"

namespace corvana {

void dos_get_time(int16_t* hours, int16_t* minutes, int16_t* seconds, int16_t* hundredths) {
  pc::Regs r;
  r.ah(0x2C);
  pc::int21(r);
  if (hours) *hours = r.ch();
  if (minutes) *minutes = r.cl();
  if (seconds) *seconds = r.dh();
  if (hundredths) *hundredths = r.dl();
}

int16_t dos_set_time(int16_t hours, int16_t minutes, int16_t seconds) {
  pc::Regs r;
  r.ah(0x2D);
  r.ch(static_cast<uint8_t>(hours));
  r.cl(static_cast<uint8_t>(minutes));
  r.dh(static_cast<uint8_t>(seconds));
  r.dl(0);  // the callers keep no hundredths: the new second starts whole
  pc::int21(r);
  return r.al() == 0 ? 255 : 0;
}

}  // namespace corvana
