// INT 16h: the keyboard BIOS over the machine's key buffer.
#include "pc/machine.h"

namespace corvana::pc {

namespace {

// The enhanced keyboard marks its grey keys with E0h in the character byte;
// the functions of the older keyboard give them as the keys they stand for,
// with 00h. A character E0h typed on the keypad has no scan code and stays.
uint16_t older_keyboard_word(uint16_t word) {
  return (word & 0xFF) == 0xE0 && (word >> 8) != 0 ? word & 0xFF00 : word;
}

}  // namespace

void Machine::int16(Regs& r) {
  const bool enhanced = r.ah() >= 0x10;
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
      if (!enhanced) r.ax = older_keyboard_word(r.ax);
      break;
    case 0x01:  // is a key waiting? it stays in the buffer
    case 0x11:
      if (keys.empty()) front_.poll_keys(*this);
      r.zero = keys.empty();
      if (!r.zero) r.ax = enhanced ? keys.front() : older_keyboard_word(keys.front());
      break;
    default:
      break;
  }
}

}  // namespace corvana::pc
