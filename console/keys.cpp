// Key codes: the translation of BIOS key words into one-byte key codes.
#include "console/console.h"

namespace corvana {

// Key code by BIOS scan code, for the extended keys (character byte 0). Most
// Alt-letters give the capital's code plus 128, but some share a code: Alt-W,
// Alt-H and Alt-X give 216, Alt-F and Alt-V 214, Alt-J and Alt-Z 218.
// clang-format off
const uint8_t key_table[144] = {
      0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0, 143,  // 00h-0Fh
    209, 216, 197, 210, 212, 217, 213, 201, 207, 208,   0,   0,   0,   0, 193, 211,  // 10h-1Fh
    196, 214, 215, 216, 218, 219, 220,   0,   0,   0,   0,   0, 218, 216, 195, 214,  // 20h-2Fh
    194, 206, 205,   0,   0,   0,   0,   0,   0,   0,   0, 128, 129, 130, 131, 132,  // 30h-3Fh
    133, 134, 135, 136, 137,   0,   0, 138, 141, 154,   0, 139,   0, 155,   0, 140,  // 40h-4Fh
    142, 156, 157, 158, 144, 145, 146, 147, 148, 149, 150, 151, 152, 153, 160, 161,  // 50h-5Fh
    162, 163, 164, 165, 166, 167, 168, 169, 224, 225, 226, 227, 228, 229, 230, 231,  // 60h-6Fh
    232, 233, 174, 171, 187, 172, 188, 170, 177, 178, 179, 180, 181, 182, 183, 184,  // 70h-7Fh
    185, 176, 189, 190, 186,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,  // 80h-8Fh
};
// clang-format on

uint8_t read_key() {
  uint16_t word = bios_read_key();
  uint8_t character = static_cast<uint8_t>(word);
  if (character != 0) return character;
  unsigned scan = word >> 8;
  return scan < sizeof key_table ? key_table[scan] : 0;
}

int16_t flush_keys() {
  while (bios_key_waiting()) read_key();
  return 1;
}

int16_t is_function_key(int16_t key) {
  int code = key & 0xFF;
  return code >= key_f1 && code <= key_f10 ? 1 : 0;
}

}  // namespace corvana
