#include "pc/key_notation.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "pc/key_words.h"
#include "pc/machine.h"

namespace corvana::pc {
namespace {

// Digits only, in the given base, at most max_digits of them.
std::optional<unsigned> number(std::string_view s, unsigned base, std::size_t max_digits) {
  // The digit limit also keeps n from overflowing: four hex digits reach FFFFh at most.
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

char lower(char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); }

// Whether s begins with prefix, in any case; *rest the remainder then.
bool starts_with(std::string_view s, std::string_view prefix, std::string_view* rest) {
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (lower(s[i]) != lower(prefix[i])) return false;
  }
  *rest = s.substr(prefix.size());
  return true;
}

// The word of a key name given in lower case; null when it names no key.
std::optional<uint16_t> named_word(std::string_view name) {
  std::string_view rest;
  for (const bios::NamedKey& k : bios::NamedKeys) {
    if (starts_with(name, k.name, &rest) && rest.empty()) return k.word;
  }
  for (const bios::FunctionBank& bank : bios::FunctionBanks) {
    if (starts_with(name, bank.prefix, &rest) && !rest.starts_with('0')) {
      std::optional<unsigned> n = number(rest, 10, 2);
      if (uint16_t w = n ? bank.word(*n) : 0) return w;
    }
  }
  if (starts_with(name, bios::AltPrefix, &rest) && rest.size() == 1 &&
      bios::AltKeys.find(rest[0]) != std::string_view::npos) {
    return bios::Alt(rest[0]);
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

}  // namespace

uint16_t key_word_for_char(uint8_t c) {
  using bios::Word, bios::ScanOf;
  // The control codes that are no Ctrl-letter, each with the key that types it.
  constexpr std::pair<uint8_t, char> ctrl_keys[] = {
      {0x00, '2'}, {0x1C, '\\'}, {0x1D, ']'}, {0x1E, '6'}, {0x1F, '-'}};
  switch (c) {
    case 0x08:
      return bios::Backspace;
    case 0x09:
      return bios::Tab;
    case 0x0A:  // Ctrl-Enter
      return Word(bios::Enter >> 8, c);
    case 0x0D:
      return bios::Enter;
    case 0x1B:
      return bios::Esc;
    case 0x7F:  // Ctrl-Backspace
      return Word(bios::Backspace >> 8, c);
    default:
      break;
  }
  for (auto [code, key] : ctrl_keys) {
    if (c == code) return Word(ScanOf(key), c);
  }
  if (c < 0x20) return Word(ScanOf(static_cast<char>('a' + c - 1)), c);
  if (c < 0x80) return bios::Typed(static_cast<char>(c));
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
      for (char& ch : name) ch = lower(ch);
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
