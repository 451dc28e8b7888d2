/*
 * Writes the state of a machine as plain text or as JSON, built by hand in one string. Both
 * reports take a fresh snapshot first, so the current screen and the stored snapshots go through
 * the same row code. A snapshot's cells are 25 rows of 80 byte pairs, the character before its
 * attribute.
 */
#include "pc/run_report.h"

#include <cstdio>

namespace corvana::pc {
namespace {

// A cell's character as UTF-8; character 0 shows as a blank.
const char* glyph(uint8_t c) {
  const char* s = cp437_utf8(c);
  // An empty string here would shorten the row and shift the rest of it left.
  return s && *s ? s : " ";
}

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
      // The cast matters where char is signed: bytes from 80h up would be negative and taken for
      // control characters.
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
  out += "\"screen\": [";
  for (int row = 0; row < 25; ++row) {
    out += row ? ", " : "";
    append_string(out, row_of(s, row));
  }
  out += "], \"attrs\": [";
  for (int row = 0; row < 25; ++row) {
    std::string hex;
    // Two hex digits a cell, so the attribute of column 10 starts at digit 20 of its row.
    for (int col = 0; col < 80; ++col) {
      char pair[3];
      std::snprintf(pair, sizeof pair, "%02X",
                    s.cells[static_cast<std::size_t>((row * 80 + col) * 2 + 1)]);
      hex += pair;
    }
    out += row ? ", " : "";
    append_string(out, hex);
  }
  // The text begins by closing the attrs array left open above.
  char cursor[128];
  std::snprintf(
      cursor, sizeof cursor,
      "], \"cursor\": {\"row\": %d, \"col\": %d, \"start\": %d, \"end\": %d, \"hidden\": %s}",
      s.row, s.col, s.start, s.end, s.hidden ? "true" : "false");
  out += cursor;
}

}  // namespace

std::string screen_text(const Machine& m) {
  Snapshot s = take_snapshot(m);
  std::string text;
  for (int row = 0; row < 25; ++row) text += row_of(s, row) + "\n";
  return text;
}

std::string dump_json(const Machine& m, const std::vector<Snapshot>& snapshots, int status) {
  std::string out = "{";
  append_moment(out, take_snapshot(m));
  out += ", \"page\": " + std::to_string(m.active_page) + ", \"mode\": " + std::to_string(m.mode);
  out += ", \"tones\": [";
  for (std::size_t i = 0; i < m.tones.size(); ++i) {
    out += i ? ", " : "";
    out += "[" + std::to_string(m.tones[i].hz) + ", " + std::to_string(m.tones[i].ms) + "]";
  }
  out += "], \"snapshots\": [";
  for (std::size_t i = 0; i < snapshots.size(); ++i) {
    // Each snapshot gets its own braces, while the current screen's fields sit directly in the
    // outer object.
    out += i ? ", {" : "{";
    append_moment(out, snapshots[i]);
    out += "}";
  }
  out += "], \"status\": " + std::to_string(status) + "}\n";
  return out;
}

}  // namespace corvana::pc
