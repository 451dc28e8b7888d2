#include "pc/key_notation.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "pc/machine.h"

namespace corvana::pc {
namespace {

// The printable keys of a US keyboard: the scan code and the characters it
// types unshifted and shifted.
struct KeyCap {
  uint8_t scan;
  std::string_view chars;
};
constexpr KeyCap us_keys[] = {
    {0x02, "1!"},  {0x03, "2@"}, {0x04, "3#"}, {0x05, "4$"}, {0x06, "5%"},  {0x07, "6^"},
    {0x08, "7&"},  {0x09, "8*"}, {0x0A, "9("}, {0x0B, "0)"}, {0x0C, "-_"},  {0x0D, "=+"},
    {0x10, "qQ"},  {0x11, "wW"}, {0x12, "eE"}, {0x13, "rR"}, {0x14, "tT"},  {0x15, "yY"},
    {0x16, "uU"},  {0x17, "iI"}, {0x18, "oO"}, {0x19, "pP"}, {0x1A, "[{"},  {0x1B, "]}"},
    {0x1E, "aA"},  {0x1F, "sS"}, {0x20, "dD"}, {0x21, "fF"}, {0x22, "gG"},  {0x23, "hH"},
    {0x24, "jJ"},  {0x25, "kK"}, {0x26, "lL"}, {0x27, ";:"}, {0x28, "'\""}, {0x29, "`~"},
    {0x2B, "\\|"}, {0x2C, "zZ"}, {0x2D, "xX"}, {0x2E, "cC"}, {0x2F, "vV"},  {0x30, "bB"},
    {0x31, "nN"},  {0x32, "mM"}, {0x33, ",<"}, {0x34, ".>"}, {0x35, "/?"},  {0x39, " "},
};

uint8_t scan_of(char c) {
  for (const KeyCap& k : us_keys) {
    if (k.chars.find(c) != std::string_view::npos) return k.scan;
  }
  return 0;
}

uint16_t word(uint8_t scan, uint8_t ch) { return static_cast<uint16_t>(scan << 8 | ch); }

// Keys known by a fixed name (lower case).
struct NamedKey {
  std::string_view name;
  uint16_t word;
};
constexpr NamedKey named_keys[] = {
    {"enter", 0x1C0D},   {"esc", 0x011B},      {"tab", 0x0F09},     {"s-tab", 0x0F00},
    {"bs", 0x0E08},      {"space", 0x3920},    {"lt", 0x333C},      {"home", 0x4700},
    {"up", 0x4800},      {"pgup", 0x4900},     {"left", 0x4B00},    {"right", 0x4D00},
    {"end", 0x4F00},     {"down", 0x5000},     {"pgdn", 0x5100},    {"ins", 0x5200},
    {"del", 0x5300},     {"c-left", 0x7300},   {"c-right", 0x7400}, {"c-end", 0x7500},
    {"c-pgdn", 0x7600},  {"c-home", 0x7700},   {"c-pgup", 0x8400},  {"c-prtsc", 0x7200},
    {"a-minus", 0x8200}, {"a-equals", 0x8300},
};

// Digits only, in the given base, at most max_digits of them.
std::optional<unsigned> number(std::string_view s, unsigned base, std::size_t max_digits) {
  if (s.empty() || s.size() > max_digits) return std::nullopt;
  unsigned n = 0;
  for (char c : s) {
    unsigned d;
    if (c >= '0' && c <= '9') {
      d = static_cast<unsigned>(c - '0');
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      d = static_cast<unsigned>(c - 'a' + 10);
    } else {
      return std::nullopt;
    }
    n = n * base + d;
  }
  return n;
}

bool starts_with(std::string_view s, std::string_view prefix, std::string_view* rest) {
  if (s.substr(0, prefix.size()) != prefix) return false;
  *rest = s.substr(prefix.size());
  return true;
}

// The word of a key name given in lower case; null when it names no key.
std::optional<uint16_t> named_word(std::string_view name) {
  for (const NamedKey& k : named_keys) {
    if (k.name == name) return k.word;
  }
  std::string_view rest;
  // Function keys: plain, Shift, Ctrl, Alt.
  constexpr std::pair<std::string_view, uint8_t> f_keys[] = {
      {"f", 0x3B}, {"s-f", 0x54}, {"c-f", 0x5E}, {"a-f", 0x68}};
  for (auto [prefix, first] : f_keys) {
    if (starts_with(name, prefix, &rest) && !rest.starts_with('0')) {
      std::optional<unsigned> n = number(rest, 10, 2);
      if (n && *n >= 1 && *n <= 10) return word(static_cast<uint8_t>(first + *n - 1), 0);
    }
  }
  if (starts_with(name, "a-", &rest) && rest.size() == 1) {
    char c = rest[0];
    if (c >= 'a' && c <= 'z') return word(scan_of(c), 0);
    if (c == '0') return 0x8100;
    if (c >= '1' && c <= '9') return word(static_cast<uint8_t>(0x78 + (c - '1')), 0);
  }
  if (starts_with(name, "alt+", &rest)) {
    std::optional<unsigned> n = number(rest, 10, 3);
    if (n && *n <= 255) return static_cast<uint16_t>(*n);
  }
  if (starts_with(name, "key:", &rest)) {
    if (std::optional<unsigned> n = number(rest, 16, 4)) return static_cast<uint16_t>(*n);
  }
  return std::nullopt;
}

// One UTF-8 sequence starting at text[i]; advances i. Null when ill-formed.
std::optional<char32_t> decode_utf8(std::string_view text, std::size_t& i) {
  auto lead = static_cast<uint8_t>(text[i]);
  std::size_t len = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  if (len == 0 || lead >= 0xF8 || i + len > text.size()) return std::nullopt;
  char32_t u = lead & (0x7F >> len);
  for (std::size_t k = 1; k < len; ++k) {
    auto b = static_cast<uint8_t>(text[i + k]);
    if ((b & 0xC0) != 0x80) return std::nullopt;
    u = u << 6 | (b & 0x3F);
  }
  constexpr char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (u < least[len] || u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF)) return std::nullopt;
  i += len;
  return u;
}

}  // namespace

uint16_t key_word_for_char(uint8_t c) {
  switch (c) {
    case 0x00:
      return 0x0300;  // Ctrl-2
    case 0x08:
      return 0x0E08;
    case 0x09:
      return 0x0F09;
    case 0x0A:
      return 0x1C0A;  // Ctrl-Enter
    case 0x0D:
      return 0x1C0D;
    case 0x1B:
      return 0x011B;
    case 0x1C:
      return 0x2B1C;  // Ctrl-backslash
    case 0x1D:
      return 0x1B1D;  // Ctrl-]
    case 0x1E:
      return 0x071E;  // Ctrl-6
    case 0x1F:
      return 0x0C1F;  // Ctrl-minus
    case 0x7F:
      return 0x0E7F;  // Ctrl-Backspace
    default:
      break;
  }
  if (c < 0x20) return word(scan_of(static_cast<char>('a' + c - 1)), c);
  if (c < 0x80) return word(scan_of(static_cast<char>(c)), c);
  return c;
}

std::optional<std::vector<KeyEvent>> parse_key_notation(std::string_view text, std::string* error) {
  std::vector<KeyEvent> events;
  if (!append_key_notation(text, events, error)) return std::nullopt;
  return events;
}

bool append_key_notation(std::string_view text, std::vector<KeyEvent>& events, std::string* error) {
  const std::size_t had = events.size();
  // At most one step a byte: room for all of them at once, so that a long
  // script is never copied as it grows (pages never filled cost nothing).
  if (events.capacity() - had < text.size())
    events.reserve(std::max(had + text.size(), 2 * events.capacity()));
  const auto refuse = [&](std::string message) {
    events.resize(had);
    if (error) *error = std::move(message);
    return false;
  };
  bool ahead = false;
  auto press = [&](uint16_t w) {
    events.push_back({KeyEvent::Kind::key, w, ahead});
    ahead = false;
  };
  std::size_t i = 0;
  while (i < text.size()) {
    auto c = static_cast<uint8_t>(text[i]);
    if (c == '\r' || c == '\n') {
      ++i;
    } else if (c >= 0x80) {
      std::size_t at = i;
      std::optional<char32_t> u = decode_utf8(text, i);
      if (!u) {
        char msg[64];
        std::snprintf(msg, sizeof msg, "byte %02Xh at offset %zu is not UTF-8", c, at);
        return refuse(msg);
      }
      int code = unicode_to_cp437(*u);
      if (code < 0) {
        char msg[96];
        std::snprintf(msg, sizeof msg, "\"%.*s\" (U+%04X) has no code page 437 character",
                      static_cast<int>(i - at), text.data() + at, static_cast<unsigned>(*u));
        return refuse(msg);
      }
      press(static_cast<uint16_t>(code));
    } else if (c != '<') {
      press(key_word_for_char(c));
      ++i;
    } else {
      std::size_t close = text.find_first_of("<>", i + 1);
      if (close == std::string_view::npos || text[close] != '>') {
        std::string_view opened = text.substr(i, close == std::string_view::npos ? 20 : close - i);
        return refuse("\"<\" opens no key name: \"" + std::string(opened) + "\"");
      }
      std::string_view given = text.substr(i, close + 1 - i);
      std::string name(given.substr(1, given.size() - 2));
      for (char& ch : name) ch = static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch + 32 : ch);
      i = close + 1;
      if (name == "ahead") {
        ahead = true;
      } else if (name == "snap") {
        events.push_back({KeyEvent::Kind::snap, 0, false});
      } else if (std::optional<uint16_t> w = named_word(name)) {
        press(*w);
      } else {
        return refuse("unknown key name \"" + std::string(given) + "\"");
      }
    }
  }
  if (ahead) return refuse("\"<ahead>\" has no key after it");
  return true;
}

}  // namespace corvana::pc
