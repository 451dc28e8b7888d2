// INT 16h: the keyboard BIOS over the machine's key buffer.
#include "pc/machine.h"

namespace corvana::pc {

void Machine::int16(Regs& r) {
  switch (r.ah()) {
    case 0x00:  // read a key, waiting for one
    case 0x10:
      if (keys.empty()) front_.poll_keys(*this);
      if (keys.empty()) {
        r.ax = front_.wait_key(*this);
      } else {
        r.ax = keys.front();
        keys.pop_front();
      }
      break;
    case 0x01:  // is a key waiting? it stays in the buffer
    case 0x11:
      if (keys.empty()) front_.poll_keys(*this);
      r.zero = keys.empty();
      if (!r.zero) r.ax = keys.front();
      break;
    default:
      break;
  }
}

}  // namespace corvana::pc
