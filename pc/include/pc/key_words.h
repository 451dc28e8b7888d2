// The BIOS key words: what INT 16h gives for a key pressed on a PC's
// keyboard, the key's scan code in the high byte and the character it types
// in the low byte; 0 there for a key that types none (the function keys, the
// cursor block, Shift-Tab, Alt and Ctrl with those keys, Alt with a letter).
//
// The library reads them through read_key (console/console.h), which keeps
// the character of a key that types one (Enter is key_enter 13, Esc key_esc
// 27, Tab key_tab 9) and gives each other key the code its scan code has in
// key_table: Home 4700h is key_home 138, F1 3B00h key_f1 128, Shift-Tab 0F00h
// key_shift_tab 143, Del 5300h key_del 158, Alt-X 2D00h 216.
//
// The names are capitalised: <term.h> defines key_home, key_enter, tab,
// lines and some 150 other lower-case macros, which would otherwise rewrite
// them in any file that includes both.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace corvana::pc::bios {

constexpr uint16_t Word(uint8_t scan, uint8_t ch) { return static_cast<uint16_t>(scan << 8 | ch); }

// The keys that type a control character, and Shift-Tab, which types none.
inline constexpr uint16_t Esc = 0x011B;
inline constexpr uint16_t Backspace = 0x0E08;
inline constexpr uint16_t Tab = 0x0F09;
inline constexpr uint16_t ShiftTab = 0x0F00;
inline constexpr uint16_t Enter = 0x1C0D;

// The cursor block. With Shift a PC gives the plain key.
inline constexpr uint16_t Home = 0x4700;
inline constexpr uint16_t Up = 0x4800;
inline constexpr uint16_t PgUp = 0x4900;
inline constexpr uint16_t Left = 0x4B00;
inline constexpr uint16_t Right = 0x4D00;
inline constexpr uint16_t End = 0x4F00;
inline constexpr uint16_t Down = 0x5000;
inline constexpr uint16_t PgDn = 0x5100;
inline constexpr uint16_t Ins = 0x5200;
inline constexpr uint16_t Del = 0x5300;

// With Ctrl: six keys of the cursor block and PrtSc. Ctrl-Up, Ctrl-Down,
// Ctrl-Ins, Ctrl-Del and Alt with any key of the block give no word.
inline constexpr uint16_t CtrlPrtSc = 0x7200;
inline constexpr uint16_t CtrlLeft = 0x7300;
inline constexpr uint16_t CtrlRight = 0x7400;
inline constexpr uint16_t CtrlEnd = 0x7500;
inline constexpr uint16_t CtrlPgDn = 0x7600;
inline constexpr uint16_t CtrlHome = 0x7700;
inline constexpr uint16_t CtrlPgUp = 0x8400;

// The function keys F1 to F10 (n 1 to 10) in their four banks, plain, with
// Shift, with Ctrl and with Alt; 0, no key, for any other n. F11 and F12 are
// no keys of the read.
constexpr uint16_t FunctionKey(uint8_t bank_start, unsigned n) {
  return n >= 1 && n <= 10 ? Word(static_cast<uint8_t>(bank_start + n - 1), 0) : 0;
}
constexpr uint16_t F(unsigned n) { return FunctionKey(0x3B, n); }
constexpr uint16_t ShiftF(unsigned n) { return FunctionKey(0x54, n); }
constexpr uint16_t CtrlF(unsigned n) { return FunctionKey(0x5E, n); }
constexpr uint16_t AltF(unsigned n) { return FunctionKey(0x68, n); }

// The printable keys of a US keyboard: the scan code and the characters it
// types unshifted and shifted.
struct KeyCap {
  uint8_t scan;
  std::string_view chars;
};
inline constexpr KeyCap UsKeys[] = {
    {0x02, "1!"},  {0x03, "2@"}, {0x04, "3#"}, {0x05, "4$"}, {0x06, "5%"},  {0x07, "6^"},
    {0x08, "7&"},  {0x09, "8*"}, {0x0A, "9("}, {0x0B, "0)"}, {0x0C, "-_"},  {0x0D, "=+"},
    {0x10, "qQ"},  {0x11, "wW"}, {0x12, "eE"}, {0x13, "rR"}, {0x14, "tT"},  {0x15, "yY"},
    {0x16, "uU"},  {0x17, "iI"}, {0x18, "oO"}, {0x19, "pP"}, {0x1A, "[{"},  {0x1B, "]}"},
    {0x1E, "aA"},  {0x1F, "sS"}, {0x20, "dD"}, {0x21, "fF"}, {0x22, "gG"},  {0x23, "hH"},
    {0x24, "jJ"},  {0x25, "kK"}, {0x26, "lL"}, {0x27, ";:"}, {0x28, "'\""}, {0x29, "`~"},
    {0x2B, "\\|"}, {0x2C, "zZ"}, {0x2D, "xX"}, {0x2E, "cC"}, {0x2F, "vV"},  {0x30, "bB"},
    {0x31, "nN"},  {0x32, "mM"}, {0x33, ",<"}, {0x34, ".>"}, {0x35, "/?"},  {0x39, " "},
};

// The scan code of the key that types c, 0 for none.
constexpr uint8_t ScanOf(char c) {
  for (const KeyCap& k : UsKeys) {
    if (k.chars.find(c) != std::string_view::npos) return k.scan;
  }
  return 0;
}

// A printable character typed on its key: the key's scan code and c.
constexpr uint16_t Typed(char c) { return Word(ScanOf(c), static_cast<uint8_t>(c)); }
inline constexpr uint16_t Space = Typed(' ');

// Alt with a letter gives the letter's scan code; with a digit, minus or
// equals a row of scan codes of its own (78h to 83h, 1 to 9 then 0). With any
// other character 0: Alt gives no word.
constexpr uint16_t Alt(char c) {
  constexpr std::string_view digit_row = "1234567890-=";
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return Word(ScanOf(c), 0);
  const std::size_t at = digit_row.find(c);
  return at == std::string_view::npos ? 0 : Word(static_cast<uint8_t>(0x78 + at), 0);
}

// The names of keys in a key script (pc/key_notation.h), in any case there:
// the function keys by bank (<F1>, <S-F10>), Alt with a letter or digit by
// AltPrefix (<A-x>, <A-1>), and the other keys each by a name of its own.
struct FunctionBank {
  std::string_view prefix;
  uint16_t (*word)(unsigned n);
};
inline constexpr FunctionBank FunctionBanks[] = {
    {"F", F}, {"S-F", ShiftF}, {"C-F", CtrlF}, {"A-F", AltF}};
inline constexpr std::string_view AltPrefix = "A-";
inline constexpr std::string_view AltKeys = "abcdefghijklmnopqrstuvwxyz0123456789";
struct NamedKey {
  std::string_view name;
  uint16_t word;
};
inline constexpr NamedKey NamedKeys[] = {
    {"Enter", Enter},       {"Esc", Esc},           {"Tab", Tab},
    {"S-Tab", ShiftTab},    {"BS", Backspace},      {"Space", Space},
    {"lt", Typed('<')},     {"Home", Home},         {"Up", Up},
    {"PgUp", PgUp},         {"Left", Left},         {"Right", Right},
    {"End", End},           {"Down", Down},         {"PgDn", PgDn},
    {"Ins", Ins},           {"Del", Del},           {"C-Left", CtrlLeft},
    {"C-Right", CtrlRight}, {"C-End", CtrlEnd},     {"C-PgDn", CtrlPgDn},
    {"C-Home", CtrlHome},   {"C-PgUp", CtrlPgUp},   {"C-PrtSc", CtrlPrtSc},
    {"A-minus", Alt('-')},  {"A-equals", Alt('=')},
};

}  // namespace corvana::pc::bios
