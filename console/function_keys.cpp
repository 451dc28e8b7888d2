// The function-key mask and the F1 help hook.
#include "console/console.h"
#include "pc/pc.h"
#include "screen/screen_state.h"

namespace corvana {

namespace {

constexpr int16_t all_fkeys = 1023;  // F1 to F10

// One key from DOS, without echo, dropped.
void wait_dos_key() {
  pc::Regs r;
  r.ah(0x08);
  pc::int21(r);
}

// The mask bit of Fn, in the system's 16-bit arithmetic.
int16_t bit_of(int16_t n) { return fkey_bit(static_cast<int16_t>(n - 1)); }

}  // namespace

int16_t handle_function_key(int16_t key) {
  // Only F1 has a use; F2 to F10 are refused whatever the mask says.
  if ((key & 0xFF) != key_f1) {
    reject_beep();
    return 0;
  }
  if (fkey_enabled(1)) {
    // Disabled while the help line waits, so that F1 does not call it again.
    fkey_disable(1);
    show_help_index();
    fkey_enable(1);
  } else {
    reject_beep();
  }
  return 1;
}

void show_help_index() {
  int16_t row = 0, col = 0;
  vid_get_cursor(&row, &col);
  vid_set_cursor(last_row, 0);
  console_print("Help Function -- Index is %d", help_index);
  reject_beep();
  wait_dos_key();
  // The help line stays: nothing keeps what it covered.
  vid_set_cursor(row, col);
}

void set_all_fkeys(int16_t flag) { fkey_mask = flag ? all_fkeys : 0; }

int16_t fkey_enabled(int16_t n) { return static_cast<int16_t>(bit_of(n) & fkey_mask); }

void fkey_disable(int16_t n) {
  if (fkey_enabled(n)) fkey_mask = static_cast<int16_t>(fkey_mask - bit_of(n));
}

void fkey_enable(int16_t n) {
  if (!fkey_enabled(n)) fkey_mask = static_cast<int16_t>(fkey_mask + bit_of(n));
}

int16_t fkey_bit(int16_t n) {
  if (n <= 0) return 1;
  // Shifted past 16 bits the bit is gone.
  return static_cast<int16_t>(n < 16 ? 1 << n : 0);
}

void report_fkeys() {
  for (int n = 1; n <= 10; ++n) {
    if (fkey_enabled(static_cast<int16_t>(n))) {
      console_print("can do F%d\n", n);
    } else {
      console_print("can't do F%d\n", n);
    }
  }
  wait_dos_key();
}

}  // namespace corvana
