// The display adapters a machine can have, by what their BIOS answers.
#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

#include "pc/machine.h"

namespace corvana::pc {

namespace {

constexpr Adapter vga(uint8_t code, uint8_t mode) {
  Adapter a;
  a.vga = true;
  a.vga_code = code;
  a.mode = mode;
  return a;
}

constexpr Adapter ega(uint8_t bh, uint8_t bl, uint8_t cl) {
  Adapter a;
  a.ega = true;
  a.ega_bh = bh;
  a.ega_bl = bl;
  a.ega_cl = cl;
  a.mode = bh == 1 ? 7 : 3;
  return a;
}

// A VGA answers the EGA query too, as an EGA with 256 KB.
constexpr Adapter vga_and_ega(bool mono) {
  Adapter a = ega(mono ? 1 : 0, 3, 9);
  a.vga = true;
  a.vga_code = mono ? 0x07 : 0x08;
  return a;
}

constexpr Adapter plain(uint8_t mode, Adapter::MonoPort port = Adapter::MonoPort::none) {
  Adapter a;
  a.mode = mode;
  a.mono_port = port;
  return a;
}

// One or two hexadecimal digits (lower case) and nothing else.
std::optional<uint8_t> hex_byte(std::string_view s) {
  // Two digits at most keep v within 255, so the final cast loses nothing; an empty field is
  // refused, not read as 0.
  if (s.empty() || s.size() > 2) return std::nullopt;
  unsigned v = 0;
  for (char c : s) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
    // Letters must already be lower case, as adapter_by_name makes them: "1b" gives 1 * 16 + 11 =
    // 27.
    v = v * 16 +
        static_cast<unsigned>(std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : c - 'a' + 10);
  }
  return static_cast<uint8_t>(v);
}

// combo:XX, the VGA's display combination code.
std::optional<Adapter> combo(std::string_view digits) {
  std::optional<uint8_t> code = hex_byte(digits);
  if (!code) return std::nullopt;
  // The monochrome combinations start in the monochrome text mode.
  bool mono = *code == 0x01 || *code == 0x05 || *code == 0x07 || *code == 0x0B;
  return vga(*code, mono ? 7 : 3);
}

// ega:BH,BL,CL, what the EGA query answers.
std::optional<Adapter> ega_answer(std::string_view digits) {
  std::size_t c1 = digits.find(',');
  if (c1 == digits.npos) return std::nullopt;
  std::size_t c2 = digits.find(',', c1 + 1);
  if (c2 == digits.npos) return std::nullopt;
  std::optional<uint8_t> bh = hex_byte(digits.substr(0, c1));
  std::optional<uint8_t> bl = hex_byte(digits.substr(c1 + 1, c2 - c1 - 1));
  std::optional<uint8_t> cl = hex_byte(digits.substr(c2 + 1));
  if (!bh || !bl || !cl) return std::nullopt;
  return ega(*bh, *bl, *cl);
}

constexpr AdapterName names[] = {
    {"vga", "", vga_and_ega(false)},
    {"vga-mono", "", vga_and_ega(true)},
    {"mcga", "", vga(0x0C, 3)},
    {"mcga-mono", "", vga(0x0B, 7)},
    {"ega64", "", ega(0, 0, 9)},
    {"ega128", "", ega(0, 1, 9)},
    {"ega192", "", ega(0, 2, 9)},
    {"ega256", "", ega(0, 3, 9)},
    {"ega-mono", "", ega(1, 3, 9)},
    {"ega-switch8", "", ega(0, 3, 8)},
    {"cga", "", plain(3)},
    {"mda", "", plain(7, Adapter::MonoPort::mda)},
    {"hercules", "", plain(7, Adapter::MonoPort::hercules)},
    {"combo:XX", "the VGA display code", {}, combo},
    {"ega:BH,BL,CL", "the EGA answer", {}, ega_answer},
};

}  // namespace

std::span<const AdapterName> adapter_names() { return names; }

std::optional<Adapter> adapter_by_name(std::string_view name) {
  std::string s(name);
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const AdapterName& n : names) {
    if (!n.read) {
      if (s == n.name) return n.adapter;
      continue;
    }
    const std::string_view prefix = n.name.substr(0, n.name.find(':') + 1);  // "combo:"
    if (s.starts_with(prefix)) return n.read(std::string_view(s).substr(prefix.size()));
  }
  return std::nullopt;
}

}  // namespace corvana::pc
