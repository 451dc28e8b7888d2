// The key notation of headless runs: the text of --keys and --keys-file
// turned into the BIOS key words a person would have typed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/headless_front_end.h"

namespace corvana::pc {

// The BIOS word of a character typed on a US keyboard: the key's scan code
// high, the character low. Control codes are the Ctrl combinations (08h, 09h,
// 0Dh and 1Bh the Backspace, Tab, Enter and Esc keys); 80h and up are typed
// with Alt and the keypad, scan code 0.
uint16_t key_word_for_char(uint8_t c);

// Each character but `<` is one key press; `<Name>` names a key or a step of
// the script. CR and LF are skipped. Null with *error (when given) naming the
// fault when the text cannot be typed.
std::optional<std::vector<KeyEvent>> parse_key_notation(std::string_view text, std::string* error);
// The same, its steps put after those of `script`, which is left as it was
// when the text cannot be typed; false then.
bool append_key_notation(std::string_view text, std::vector<KeyEvent>& script, std::string* error);

}  // namespace corvana::pc
