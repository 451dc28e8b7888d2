#include "key_decoder.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>

#include "pc/key_notation.h"
#include "pc/key_words.h"
#include "pc/machine.h"

namespace corvana::host {

using pc::key_word_for_char;
using pc::unicode_to_cp437;
namespace bios = pc::bios;
namespace {

constexpr uint8_t esc = 0x1B;

// Modifier bits as the terminals' parameter (minus one) carries them; Meta
// counts as Alt.
constexpr unsigned shift = 1, alt = 2, ctrl = 4;
unsigned modifiers(unsigned param) {
  if (param < 2) return 0;
  unsigned m = param - 1;
  return (m & 7) | ((m & 8) ? alt : 0);
}

// F1 to F10 (n 0 to 9). As on a PC, Alt wins over Ctrl and Ctrl over Shift.
uint16_t function_key(unsigned n, unsigned mods) {
  const auto bank = (mods & alt)     ? bios::AltF
                    : (mods & ctrl)  ? bios::CtrlF
                    : (mods & shift) ? bios::ShiftF
                                     : bios::F;
  return bank(n + 1);
}

enum class Nav { home, up, pgup, left, right, end, down, pgdn, ins, del };

// The cursor keys. A PC's keyboard read gives Ctrl forms of six of them and
// the plain key with Shift; Ctrl-Up, Ctrl-Down, Ctrl-Ins, Ctrl-Del and the
// Alt forms it does not give at all: 0, no key.
uint16_t nav_key(Nav k, unsigned mods) {
  using namespace bios;
  static constexpr uint16_t plain[] = {Home, Up, PgUp, Left, Right, End, Down, PgDn, Ins, Del};
  static constexpr uint16_t with_ctrl[] = {CtrlHome, 0, CtrlPgUp, CtrlLeft, CtrlRight,
                                           CtrlEnd,  0, CtrlPgDn, 0,        0};
  auto i = static_cast<std::size_t>(k);
  if (mods & alt) return 0;
  return (mods & ctrl) ? with_ctrl[i] : plain[i];
}

// A key, unless it is none.
void give(std::vector<uint16_t>& out, uint16_t key) {
  if (key != 0) out.push_back(key);
}

// The final letter of ESC [ A, ESC O A and their kin.
bool nav_letter(uint8_t f, Nav* k) {
  switch (f) {
    case 'A':
      *k = Nav::up;
      return true;
    case 'B':
      *k = Nav::down;
      return true;
    case 'C':
      *k = Nav::right;
      return true;
    case 'D':
      *k = Nav::left;
      return true;
    case 'H':
      *k = Nav::home;
      return true;
    case 'F':
      *k = Nav::end;
      return true;
    default:
      return false;
  }
}

// ESC followed by a character: Alt with a letter or digit, minus or equals;
// for any other character the Esc key and then that character.
void alt_or_esc(uint8_t c, std::vector<uint16_t>& out) {
  if (const uint16_t with_alt = bios::Alt(static_cast<char>(c))) {
    out.push_back(with_alt);
  } else {
    out.push_back(bios::Esc);
    out.push_back(key_word_for_char(c));
  }
}

// The numbers of a parameter string of digits and semicolons (an empty one
// reads as 0); false for anything else (private markers, sub-parameters,
// intermediates).
struct Params {
  unsigned v[4] = {0, 0, 0, 0};
  std::size_t n = 0;
};
bool parse_params(const uint8_t* p, std::size_t len, Params* out) {
  if (len == 0) return true;
  out->n = 1;
  for (std::size_t i = 0; i < len; ++i) {
    if (p[i] == ';') {
      if (out->n == 4) return false;
      ++out->n;
    } else if (p[i] >= '0' && p[i] <= '9') {
      unsigned& v = out->v[out->n - 1];
      if (v < 10000) v = v * 10 + (p[i] - '0');
    } else {
      return false;
    }
  }
  return true;
}

// Modifiers of a letter-final sequence: ESC [ 1;5C, or the older ESC [ 5C.
unsigned letter_modifiers(const Params& p) {
  return modifiers(p.n >= 2 ? p.v[1] : p.n == 1 ? p.v[0] : 0);
}

}  // namespace

std::vector<TerminalKey> terminal_keys(const std::function<std::string(const char*)>& lookup) {
  struct Named {
    const char* name;
    uint16_t word;
  };
  using namespace bios;
  static constexpr Named named[] = {
      {"kcbt", ShiftTab},
      {"kbs", Backspace},
      {"kent", Enter},
      {"kdch1", Del},
      {"kich1", Ins},
      {"khome", Home},
      {"kend", End},
      {"kpp", PgUp},
      {"knp", PgDn},
      {"kcuu1", Up},
      {"kcud1", Down},
      {"kcub1", Left},
      {"kcuf1", Right},
      // With Shift the PC gives the plain key.
      {"kDC", Del},
      {"kIC", Ins},
      {"kHOM", Home},
      {"kEND", End},
      {"kPRV", PgUp},
      {"kNXT", PgDn},
      {"kUP", Up},
      {"kDN", Down},
      {"kLFT", Left},
      {"kRIT", Right},
      // With Ctrl six keys have a PC form; Ctrl-Up, Ctrl-Down, Ctrl-Ins and
      // Ctrl-Del have none.
      {"kHOM5", CtrlHome},
      {"kEND5", CtrlEnd},
      {"kPRV5", CtrlPgUp},
      {"kNXT5", CtrlPgDn},
      {"kLFT5", CtrlLeft},
      {"kRIT5", CtrlRight},
      {"kUP5", 0},
      {"kDN5", 0},
      {"kIC5", 0},
      {"kDC5", 0},
  };
  std::vector<TerminalKey> keys;
  for (const Named& n : named) {
    if (std::string bytes = lookup(n.name); !bytes.empty()) keys.push_back({bytes, n.word});
  }
  // Two numberings of the function keys. Most descriptions give twelve keys a
  // form: kf1 to kf12 plain, kf13 to kf24 with Shift, then Ctrl, Ctrl-Shift
  // and Alt. The VT220's (ESC [ 25 ~ for kf13) gives ten and their shifted
  // forms as F11 to F20, two more, then the same with Ctrl. F11 and F12 are
  // no keys of a PC's read and give nothing.
  const bool vt220 = lookup("kf13") == "\x1b[25~";
  for (unsigned k = 1; k <= 63; ++k) {
    const std::string bytes = lookup(("kf" + std::to_string(k)).c_str());
    if (bytes.empty()) continue;
    unsigned n = 0, form = 0;
    if (vt220) {
      static constexpr unsigned groups[] = {0, ctrl, ctrl | shift};
      const unsigned i = (k - 1) % 22;
      form = groups[std::min(2u, (k - 1) / 22)] | (i >= 10 && i < 20 ? shift : 0);
      n = i < 20 ? i % 10 : 10;
    } else {
      static constexpr unsigned groups[] = {0, shift, ctrl, ctrl | shift, alt, alt | shift};
      n = (k - 1) % 12;
      form = groups[(k - 1) / 12];
    }
    keys.push_back({bytes, n < 10 ? function_key(n, form) : uint16_t{0}});
  }
  return keys;
}

KeyDecoder::KeyDecoder(bool utf8, std::vector<TerminalKey> keys) : utf8_(utf8) {
  // Only what can be told from typed characters and the built-in sequences:
  // an empty string, or a single printable character, is no key string. Of
  // strings given twice the first counts.
  keys_.reserve(keys.size());  // the strings seen stay where they are
  std::unordered_set<std::string_view> seen;
  seen.reserve(keys.size());
  for (TerminalKey& k : keys) {
    const bool plain_character =
        k.bytes.size() == 1 && static_cast<uint8_t>(k.bytes[0]) >= 0x20 && k.bytes[0] != 0x7F;
    if (k.bytes.empty() || plain_character || seen.count(k.bytes)) continue;
    keys_.push_back(std::move(k));
    seen.insert(keys_.back().bytes);
  }
}

const TerminalKey* KeyDecoder::exact(const std::string& bytes) const {
  for (const TerminalKey& k : keys_) {
    if (k.bytes == bytes) return &k;
  }
  return nullptr;
}

bool KeyDecoder::begins_longer(const std::string& bytes) const {
  for (const TerminalKey& k : keys_) {
    if (k.bytes.size() > bytes.size() && k.bytes.compare(0, bytes.size(), bytes) == 0) return true;
  }
  return false;
}

void KeyDecoder::feed(const uint8_t* p, std::size_t n, std::vector<uint16_t>& out) {
  if (!p) return;
  for (std::size_t i = 0; i < n; ++i) {
    // The terminal's own strings are looked at first, from the start of a key.
    if (state_ == State::ground && !keys_.empty()) {
      hold(p[i], out);
    } else {
      step(p[i], out);
    }
  }
}

// Gathers bytes while they begin one of the terminal's key strings; a whole
// one that begins no longer one is that key, and bytes that begin none go to
// the built-in decoding.
void KeyDecoder::hold(uint8_t b, std::vector<uint16_t>& out) {
  held_ += static_cast<char>(b);
  if (begins_longer(held_)) return;
  if (const TerminalKey* k = exact(held_)) {
    give(out, k->word);
    held_.clear();
    return;
  }
  const std::string bytes = std::move(held_);
  held_.clear();
  for (char c : bytes) step(static_cast<uint8_t>(c), out);
}

void KeyDecoder::start_sequence(State s) {
  state_ = s;
  param_len_ = 0;
  overflow_ = false;
}

void KeyDecoder::timeout(std::vector<uint16_t>& out) {
  if (!held_.empty()) {
    // Nothing more came: a whole key string is that key, else the bytes are
    // decoded as they stand.
    const std::string bytes = std::move(held_);
    held_.clear();
    if (const TerminalKey* k = exact(bytes)) {
      give(out, k->word);
      return;
    }
    for (char c : bytes) step(static_cast<uint8_t>(c), out);
    if (state_ == State::ground) return;
  }
  const bool nothing_after_intro = param_len_ == 0 && !overflow_;
  switch (state_) {
    case State::esc:
      out.push_back(bios::Esc);
      break;
    case State::csi:
      if (nothing_after_intro) alt_or_esc('[', out);
      break;
    case State::ss3:
      if (nothing_after_intro) alt_or_esc('O', out);
      break;
    case State::string:
      // ESC P with nothing after it was Alt-P, not a device string.
      if (nothing_after_intro) alt_or_esc(intro_, out);
      break;
    default:
      break;  // an unfinished sequence or character is dropped
  }
  state_ = State::ground;
}

void KeyDecoder::step(uint8_t b, std::vector<uint16_t>& out) {
  switch (state_) {
    case State::ground:
      ground(b, out);
      return;
    case State::esc:
      after_esc(b, out);
      return;
    case State::csi:
    case State::ss3:
      if (b >= 0x40 && b <= 0x7E) {
        if (state_ == State::csi && b == '[' && param_len_ == 0) {
          state_ = State::linux_fkey;
          return;
        }
        state_ = State::ground;
        if (overflow_) return;
        if (b == 'M' && param_len_ == 0 && intro_ == '[') {
          // An X10 mouse report: three raw bytes follow.
          state_ = State::mouse;
          skip_ = 3;
          return;
        }
        if (intro_ == '[') {
          csi_final(b, out);
        } else {
          ss3_final(b, out);
        }
        return;
      }
      if (b >= 0x20 && b <= 0x3F) {
        // rxvt ends a key sequence with $ (Shift), which is an intermediate
        // byte elsewhere.
        Params p;
        if (b == '$' && state_ == State::csi && !overflow_ &&
            parse_params(params_.data(), param_len_, &p)) {
          state_ = State::ground;
          csi_final(b, out);
          return;
        }
        if (param_len_ < params_.size()) {
          params_[param_len_++] = b;
        } else {
          overflow_ = true;
        }
        return;
      }
      // A byte that cannot belong to the sequence ends it unfinished.
      timeout(out);
      step(b, out);
      return;
    case State::linux_fkey:
      state_ = State::ground;
      if (b >= 'A' && b <= 'E') {
        out.push_back(function_key(b - 'A', 0));
      } else if (b < 0x40 || b > 0x7E) {
        step(b, out);
      }
      return;
    case State::string:
      if (b == 0x07) {
        state_ = State::ground;
      } else if (b == esc) {
        state_ = State::string_esc;
      } else {
        param_len_ = 1;  // the string has content: no longer an Alt key
      }
      return;
    case State::string_esc:
      if (b == '\\') {
        state_ = State::ground;
      } else {
        state_ = State::esc;
        after_esc(b, out);
      }
      return;
    case State::mouse:
      if (--skip_ == 0) state_ = State::ground;
      return;
    case State::utf8:
      if ((b & 0xC0) != 0x80) {
        state_ = State::ground;  // a broken character is dropped
        step(b, out);
        return;
      }
      code_point_ = code_point_ << 6 | (b & 0x3F);
      if (--utf8_left_ > 0) return;
      state_ = State::ground;
      if (code_point_ < utf8_min_ || code_point_ > 0x10FFFF ||
          (code_point_ >= 0xD800 && code_point_ <= 0xDFFF)) {
        return;
      }
      // Typed as with Alt and the keypad: the code page 437 code, scan 0. From
      // 80h up such a code is also one of the library's key codes (143 is
      // Shift-Tab, 130 F3): refused rather than taken for the key.
      if (int c = unicode_to_cp437(code_point_); c >= 0)
        out.push_back(c >= 0x80 ? refused_character : static_cast<uint16_t>(c));
      return;
  }
}

void KeyDecoder::ground(uint8_t b, std::vector<uint16_t>& out) {
  if (b == esc) {
    state_ = State::esc;
  } else if (b == 0x08 || b == 0x7F) {
    out.push_back(bios::Backspace);
  } else if (b == '\r' || b == '\n') {
    out.push_back(bios::Enter);
  } else if (b < 0x80) {
    out.push_back(key_word_for_char(b));
  } else if (utf8_) {
    if (b >= 0xC2 && b <= 0xDF) {
      utf8_left_ = 1;
      utf8_min_ = 0x80;
      code_point_ = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      utf8_left_ = 2;
      utf8_min_ = 0x800;
      code_point_ = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      utf8_left_ = 3;
      utf8_min_ = 0x10000;
      code_point_ = b & 0x07;
    } else {
      return;
    }
    state_ = State::utf8;
  }
}

void KeyDecoder::after_esc(uint8_t b, std::vector<uint16_t>& out) {
  switch (b) {
    case '[':
    case 'O':
      intro_ = b;
      start_sequence(b == '[' ? State::csi : State::ss3);
      return;
    case 'P':  // device control string
    case ']':  // operating system command
    case '_':  // application program command
      intro_ = b;
      start_sequence(State::string);
      return;
    case esc:
      out.push_back(bios::Esc);  // Esc pressed twice: the second may begin a sequence
      return;
    case '\t':  // the Linux console's Shift-Tab
      state_ = State::ground;
      out.push_back(bios::ShiftTab);
      return;
    default:
      state_ = State::ground;
      if (b > 0x20 && b < 0x7F) {
        alt_or_esc(b, out);
      } else {
        out.push_back(bios::Esc);
        ground(b, out);
      }
  }
}

void KeyDecoder::csi_final(uint8_t f, std::vector<uint16_t>& out) {
  Params p;
  if (!parse_params(params_.data(), param_len_, &p)) return;  // not a key: swallowed
  Nav k;
  if (nav_letter(f, &k)) {
    give(out, nav_key(k, letter_modifiers(p)));
  } else if (f >= 'P' && f <= 'S') {
    out.push_back(function_key(f - 'P', letter_modifiers(p)));
  } else if (f == 'Z') {
    out.push_back(bios::ShiftTab);
  } else if (f >= 'a' && f <= 'd') {
    static constexpr Nav shifted[] = {Nav::up, Nav::down, Nav::right, Nav::left};
    give(out, nav_key(shifted[f - 'a'], shift));
  } else if (f == '~' || f == '$' || f == '^' || f == '@') {
    unsigned mods = modifiers(p.v[1]);
    mods |= f == '$' ? shift : f == '^' ? ctrl : f == '@' ? (ctrl | shift) : 0;
    static constexpr Nav by_code[] = {Nav::home, Nav::ins,  Nav::del,  Nav::end,
                                      Nav::pgup, Nav::pgdn, Nav::home, Nav::end};
    // The VT220 numbering: F1-F5 at 11-15, F6-F10 at 17-21, then Shift-F1 to
    // Shift-F10 (F11 to F20) at 23-26, 28-29 and 31-34.
    static constexpr uint8_t fkey_codes[] = {11, 12, 13, 14, 15, 17, 18, 19, 20, 21,
                                             23, 24, 25, 26, 28, 29, 31, 32, 33, 34};
    unsigned code = p.v[0];
    if (code >= 1 && code <= 8) {
      give(out, nav_key(by_code[code - 1], mods));
      return;
    }
    for (unsigned i = 0; i < 20; ++i) {
      if (fkey_codes[i] == code) {
        out.push_back(function_key(i % 10, mods | (i >= 10 ? shift : 0)));
        return;
      }
    }
  }
  // Any other sequence (focus, paste markers, reports) is swallowed.
}

void KeyDecoder::ss3_final(uint8_t f, std::vector<uint16_t>& out) {
  Params p;
  if (!parse_params(params_.data(), param_len_, &p)) return;
  unsigned mods = letter_modifiers(p);
  Nav k;
  if (f >= 'P' && f <= 'S') {
    out.push_back(function_key(f - 'P', mods));
  } else if (nav_letter(f, &k)) {
    give(out, nav_key(k, mods));
  } else if (f >= 'a' && f <= 'd') {
    // rxvt's Ctrl-arrows.
    static constexpr Nav arrows[] = {Nav::up, Nav::down, Nav::right, Nav::left};
    give(out, nav_key(arrows[f - 'a'], ctrl));
  } else if (f == 'M') {
    out.push_back(bios::Enter);  // keypad Enter
  } else if (f >= 'j' && f <= 'y') {
    static constexpr char keypad[] = "*+,-./0123456789";
    out.push_back(key_word_for_char(static_cast<uint8_t>(keypad[f - 'j'])));
  }
}

}  // namespace corvana::host
