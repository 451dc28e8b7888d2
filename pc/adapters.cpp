// The display adapters a machine can have, by what their BIOS answers.
#include <algorithm>
#include <cctype>
#include <string_view>

#include "pc/machine.h"

namespace corvana::pc {

namespace {

Adapter vga(uint8_t code, uint8_t mode) {
  Adapter a;
  a.vga = true;
  a.vga_code = code;
  a.mode = mode;
  return a;
}

Adapter ega(uint8_t bh, uint8_t bl, uint8_t cl) {
  Adapter a;
  a.ega = true;
  a.ega_bh = bh;
  a.ega_bl = bl;
  a.ega_cl = cl;
  // BH 1 means monochrome and starts in text mode 7; any other value, even 2, starts in colour
  // mode 3.
  a.mode = bh == 1 ? 7 : 3;
  return a;
}

Adapter plain(uint8_t mode, Adapter::MonoPort port = Adapter::MonoPort::none) {
  Adapter a;
  a.mode = mode;
  a.mono_port = port;
  return a;
}

// One or two hexadecimal digits and nothing else.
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

}  // namespace

std::optional<Adapter> adapter_by_name(const std::string& name) {
  std::string n = name;
  std::transform(n.begin(), n.end(), n.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  std::string_view s = n;

  if (s.starts_with("combo:")) {
    std::optional<uint8_t> code = hex_byte(s.substr(6));
    if (!code) return std::nullopt;
    // The monochrome combinations start in the monochrome text mode.
    bool mono = *code == 0x01 || *code == 0x05 || *code == 0x07 || *code == 0x0B;
    return vga(*code, mono ? 7 : 3);
  }
  if (s.starts_with("ega:")) {
    std::string_view rest = s.substr(4);
    std::size_t c1 = rest.find(',');
    if (c1 == rest.npos) return std::nullopt;
    // For "0,3,9" the commas lie at 1 and 3, which cuts out "0", "3" and "9". A further comma
    // would stay in the last field, where hex_byte refuses it.
    std::size_t c2 = rest.find(',', c1 + 1);
    if (c2 == rest.npos) return std::nullopt;
    std::optional<uint8_t> bh = hex_byte(rest.substr(0, c1));
    std::optional<uint8_t> bl = hex_byte(rest.substr(c1 + 1, c2 - c1 - 1));
    std::optional<uint8_t> cl = hex_byte(rest.substr(c2 + 1));
    if (!bh || !bl || !cl) return std::nullopt;
    return ega(*bh, *bl, *cl);
  }

  if (s == "vga" || s == "vga-mono") {
    // A VGA answers the EGA query too, as an EGA with 256 KB.
    bool mono = s == "vga-mono";
    // Built on ega() so that BH also picks the start mode, 7 or 3; the VGA fields are then added
    // on top.
    Adapter a = ega(mono ? 1 : 0, 3, 9);
    a.vga = true;
    a.vga_code = mono ? 0x07 : 0x08;
    return a;
  }
  // Unlike the VGA above, an MCGA is built without setting the ega flag.
  if (s == "mcga") return vga(0x0C, 3);
  if (s == "mcga-mono") return vga(0x0B, 7);
  // BL gives the memory in steps of 64 KB, from 0 for 64 KB to 3 for 256 KB.
  if (s == "ega64") return ega(0, 0, 9);
  if (s == "ega128") return ega(0, 1, 9);
  if (s == "ega192") return ega(0, 2, 9);
  if (s == "ega256") return ega(0, 3, 9);
  if (s == "ega-mono") return ega(1, 3, 9);
  // Differs from ega256 in CL alone.
  if (s == "ega-switch8") return ega(0, 3, 8);
  if (s == "cga") return plain(3);
  if (s == "mda") return plain(7, Adapter::MonoPort::mda);
  if (s == "hercules") return plain(7, Adapter::MonoPort::hercules);
  return std::nullopt;
}

}  // namespace corvana::pc
