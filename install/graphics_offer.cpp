/*
 * Offers the graphics edition only when the DOS version, memory size and video mode all pass, then
 * takes the answer from a one-character field preset to Y.
 */
#include "console/console.h"
#include "field/field.h"
#include "install/install.h"
#include "pc/pc.h"

namespace corvana::installer {

int16_t dos_major_version() {
  pc::Regs r;
  r.ah(0x30);
  pc::int21(r);
  return r.al();
}

int16_t enough_memory() {
  pc::Regs r;
  pc::int12(r);
  // The BIOS counts in kilobytes: 640 gives 655360 and passes, 625 gives exactly 640000 and does
  // not.
  uint32_t bytes = static_cast<uint32_t>(r.ax) * 1024u;
  return bytes > 640000u ? 1 : 0;
}

int16_t not_mono_mode() {
  pc::Regs r;
  r.ah(0x0F);
  pc::int10(r);
  return r.al() != 7 ? 1 : 0;
}

int16_t offer_graphics_version() {
  char answer[2] = "Y";
  if (dos_major_version() < 3 || !enough_memory() || !not_mono_mode()) return 0;

  print_at(16, 0, "Since you have the correct graphics card, we can install the");
  print_at(17, 0, "high-resolution-graphics version of Corvana by Kesto Magazine.");
  print_at(19, 0, "Type Y to do so or N to install character version: ");
  field_value value;
  value.text = answer;
  edit_field(20, 55, 1, 1, 15, 0.0, 0.0, &value);

  char choice = answer[0];
  if (choice >= 'a' && choice <= 'z') choice = static_cast<char>(choice - 32);
  // Any answer but Y, not just N, declines.
  return choice == 'Y' ? 1 : 0;
}

}  // namespace corvana::installer
