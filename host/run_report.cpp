#include <algorithm>
#include <array>
#include <cstdio>

#include "host/host.h"

namespace corvana::host {

using namespace pc;
namespace {

// A cell's character as UTF-8; character 0 shows as a blank.
const char* glyph(uint8_t c) {
  // A null or empty result becomes a space, so each cell adds something and the columns stay
  // aligned.
  const char* s = cp437_utf8(c);
  return s && *s ? s : " ";
}

// Row 1, column 2 is cell 82, so its character is at index 164 and its attribute at 165. Trailing
// blanks are kept, and the result can be longer than 80 bytes because a character may take several
// in UTF-8.
std::string row_of(const Snapshot& s, int row) {
  std::string line;
  for (int col = 0; col < 80; ++col)
    line += glyph(s.cells[static_cast<std::size_t>((row * 80 + col) * 2)]);
  return line;
}

void append_string(std::string& out, const std::string& s) {
  out += '"';
  for (char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\u%04X", static_cast<unsigned>(c));
      out += esc;
    } else {
      out += c;
    }
  }
  out += '"';
}

// "screen", "attrs" and "cursor" of one moment, without the braces.
void append_moment(std::string& out, const Snapshot& s) {
  // The caller writes the braces, so dump_json can put more members beside these. Each attrs row
  // is 160 hex digits, two per cell in column order.
  out += "\"screen\": [";
  for (int row = 0; row < 25; ++row) {
    out += row ? ", " : "";
    append_string(out, row_of(s, row));
  }
  out += "], \"attrs\": [";
  for (int row = 0; row < 25; ++row) {
    std::string hex;
    for (int col = 0; col < 80; ++col) {
      char pair[3];
      std::snprintf(pair, sizeof pair, "%02X",
                    s.cells[static_cast<std::size_t>((row * 80 + col) * 2 + 1)]);
      hex += pair;
    }
    out += row ? ", " : "";
    append_string(out, hex);
  }
  // The fixed text is 68 characters with "false", and four 32-bit numbers take at most 11 each:
  // 112 in all, so nothing is cut off.
  char cursor[128];
  std::snprintf(
      cursor, sizeof cursor,
      "], \"cursor\": {\"row\": %d, \"col\": %d, \"start\": %d, \"end\": %d, \"hidden\": %s}",
      s.row, s.col, s.start, s.end, s.hidden ? "true" : "false");
  out += cursor;
}

// The 16 text colours in the order of an attribute's colour bits.
constexpr std::array<const char*, 16> palette = {
    "#000000", "#0000AA", "#00AA00", "#00AAAA", "#AA0000", "#AA00AA", "#AA5500", "#AAAAAA",
    "#555555", "#5555FF", "#55FF55", "#55FFFF", "#FF5555", "#FF55FF", "#FFFF55", "#FFFFFF"};
// A green phosphor monitor's normal and bright glow.
constexpr const char* mono_normal = "#33BB33";
constexpr const char* mono_bright = "#88FF88";

// The CSS declarations that show one attribute.
std::string attr_style(uint8_t a, bool mono) {
  // The low four bits pick the text colour, the next three the background, and the top bit blinks.
  // 1Eh gives text colour 14, #FFFF55, on background 1, #0000AA.
  std::string fg = palette[a & 0x0F], bg = palette[(a >> 4) & 0x07];
  bool underline = false, visible = true;
  if (mono) {
    // A monochrome monitor has only these looks, whatever colours the bits name.
    const uint8_t look = a & 0x77;
    bg = palette[0];
    fg = a & 0x08 ? mono_bright : mono_normal;
    // `look` leaves out the bright and blink bits, so 08h, 80h and 88h are as invisible as 00h,
    // and F0h is reversed like 70h.
    if (look == 0x00) {
      visible = false;
      fg = bg;
    } else if (look == 0x70) {
      bg = mono_normal;
      fg = palette[0];
    } else {
      // Only the low three bits decide the underline: 01h, 09h and 11h all have it.
      underline = (a & 0x07) == 0x01;
    }
  }
  std::string css = "color:" + fg + ";background:" + bg;
  if (underline) css += ";text-decoration:underline";
  // The animation makes just the text transparent, so the background stays steady. Invisible text
  // has nothing to blink.
  if (visible && (a & 0x80)) css += ";animation:blink 1.07s steps(1) infinite";
  return css;
}

// Text for HTML, the markup characters escaped.
void append_escaped(std::string& out, std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '&':
        out += "&amp;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
}

// The leading zero is kept, so attribute 7 is class "a07" both in the spans and in the style
// rules.
std::string hex_byte(uint8_t b) {
  char hex[3];
  std::snprintf(hex, sizeof hex, "%02X", b);
  return hex;
}

}  // namespace

std::string screen_text(const Machine& m) {
  Snapshot s = take_snapshot(m);
  std::string text;
  for (int row = 0; row < 25; ++row) text += row_of(s, row) + "\n";
  return text;
}

std::string screen_html(const Machine& m, std::string_view title) {
  const Snapshot s = take_snapshot(m);
  const bool mono = m.mode == 7;
  const int lines = mono ? 14 : 8;  // scan lines of a character cell
  // Like the adapter, nothing shows for a shape that starts below the cell or
  // ends above its start.
  const bool cursor_shown =
      !s.hidden && s.row < 25 && s.col < 80 && s.start < lines && s.start <= s.end;
  // -1 equals no cell number, so without a cursor no run of cells is split for it.
  const int cursor_cell = cursor_shown ? s.row * 80 + s.col : -1;
  auto attr = [&](int cell) { return s.cells[static_cast<std::size_t>(cell * 2 + 1)]; };

  // Filled while the rows are built, which is why the body is put together before the head: only
  // attributes that occur get a style rule.
  std::array<bool, 256> used{};
  std::string rows;
  for (int row = 0; row < 25; ++row) {
    rows += "<div class=\"row\">";
    for (int col = 0; col < 80;) {
      const int cell = row * 80 + col;
      const uint8_t a = attr(cell);
      // Cells of one attribute share a span. In a row of one attribute with the cursor in column
      // 5, the spans cover columns 0 to 4, 5, and 6 to 79.
      int end = col + 1;
      // The cursor's cell is a span of its own, so that it can be drawn over.
      while (cell != cursor_cell && end < 80 && attr(row * 80 + end) == a &&
             row * 80 + end != cursor_cell)
        ++end;
      used[a] = true;
      rows += "<span class=\"a" + hex_byte(a) + (cell == cursor_cell ? " cursor" : "") + "\">";
      for (; col < end; ++col)
        append_escaped(rows, glyph(s.cells[static_cast<std::size_t>((row * 80 + col) * 2)]));
      rows += "</span>";
    }
    rows += "</div>\n";
  }

  std::string out =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>";
  append_escaped(out, title);
  out +=
      "</title>\n<style>\n"
      "html,body{margin:0;background:#000}\n"
      ".screen{display:inline-block;padding:8px;font:16px/19px \"DejaVu Sans Mono\",monospace}\n"
      ".row{height:19px;white-space:pre}\n"
      ".row span{display:inline-block;height:100%;vertical-align:top}\n"
      "@keyframes blink{50%{color:transparent}}\n"
      "@keyframes cursor{50%{opacity:0}}\n"
      // Still pictures (and readers who ask for it) get the lit half of each blink.
      "@media (prefers-reduced-motion:reduce){*,::after{animation:none!important}}\n";
  if (cursor_shown) {
    // An end below the cell is cut to its last line. In an 8-line cell, start 6 and end 7 give top
    // 75.00% and height 25.00%; an end of 13 gives the same.
    const int end = std::min<int>(s.end, lines - 1);
    char rule[200];
    std::snprintf(rule, sizeof rule,
                  ".cursor{position:relative}\n"
                  ".cursor::after{content:\"\";position:absolute;left:0;right:0;top:%.2f%%;"
                  "height:%.2f%%;background:currentColor;animation:cursor 0.53s steps(1) "
                  "infinite}\n",
                  100.0 * s.start / lines, 100.0 * (end - s.start + 1) / lines);
    out += rule;
  }
  for (int a = 0; a < 256; ++a) {
    if (used[static_cast<std::size_t>(a)])
      out += ".a" + hex_byte(static_cast<uint8_t>(a)) + "{" +
             attr_style(static_cast<uint8_t>(a), mono) + "}\n";
  }
  out +=
      "</style>\n</head>\n<body>\n<div class=\"screen\">\n" + rows + "</div>\n</body>\n</html>\n";
  return out;
}

std::string dump_json(const Machine& m, const std::vector<Snapshot>& snapshots, int status) {
  std::string out = "{";
  // The final state sits at the top level, in the same form as each entry of "snapshots".
  append_moment(out, take_snapshot(m));
  out += ", \"page\": " + std::to_string(m.active_page) + ", \"mode\": " + std::to_string(m.mode);
  out += ", \"tones\": [";
  for (std::size_t i = 0; i < m.tones.size(); ++i) {
    out += i ? ", [" : "[";
    out += std::to_string(m.tones[i].hz) + ", " + std::to_string(m.tones[i].ms) + "]";
  }
  out += "], \"snapshots\": [";
  for (std::size_t i = 0; i < snapshots.size(); ++i) {
    out += i ? ", {" : "{";
    append_moment(out, snapshots[i]);
    out += "}";
  }
  out += "], \"status\": " + std::to_string(status) + "}\n";
  return out;
}

int run_program(Machine& m, const ProgramInfo& info) {
  // Declared outside the try block, so it lasts until the handlers below are done. Exceptions
  // other than the three caught here pass on to the caller.
  MachineScope scope(m);
  try {
    info.run();
  } catch (const ProgramExit& e) {
    // An exit code of 256 therefore gives 0, and -1 gives 255.
    return e.code & 0xFF;  // DOS keeps the low byte
  } catch (const KeysExhausted&) {
    std::fprintf(stderr, "%s: the keys ran out while the program waited for one\n", info.name);
    return status_keys_ran_out;
  } catch (const InputClosed&) {
    return status_input_ended;
  }
  return 0;
}

}  // namespace corvana::host
