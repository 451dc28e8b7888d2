/*
 * Plays a key script from the front, dropping steps as they are used. A wait first records the
 * snapshots due before the next key, then returns that key; a poll moves only leading keys marked
 * ahead into the machine's buffer, so a snapshot step holds back those behind it.
 */
#include "pc/headless_front_end.h"

namespace corvana::pc {

Snapshot take_snapshot(const Machine& m) {
  Snapshot s;
  for (int row = 0; row < 25; ++row) {
    for (int col = 0; col < 80; ++col) {
      // Two bytes per cell: row 1, column 2 fills 164 and 165.
      s.cells[static_cast<std::size_t>((row * 80 + col) * 2)] = m.char_at(row, col);
      s.cells[static_cast<std::size_t>((row * 80 + col) * 2 + 1)] = m.attr_at(row, col);
    }
  }
  // The mask keeps the index within the eight pages.
  const Cursor& c = m.cursor[m.active_page & 7];
  s.row = c.row;
  s.col = c.col;
  s.start = m.cursor_start & 0x1F;
  s.end = m.cursor_end & 0x1F;
  s.hidden = (m.cursor_start & 0x20) != 0;
  return s;
}

HeadlessFrontEnd::HeadlessFrontEnd(std::vector<KeyEvent> script)
    : script_(script.begin(), script.end()) {}

void HeadlessFrontEnd::add_keys(const std::vector<KeyEvent>& more) {
  script_.insert(script_.end(), more.begin(), more.end());
}

std::size_t HeadlessFrontEnd::keys_left() const {
  std::size_t n = 0;
  for (const KeyEvent& e : script_) n += e.kind == KeyEvent::Kind::key;
  return n;
}

void HeadlessFrontEnd::take_snaps(Machine& m) {
  while (!script_.empty() && script_.front().kind == KeyEvent::Kind::snap) {
    snapshots.push_back(take_snapshot(m));
    script_.pop_front();
  }
}

uint16_t HeadlessFrontEnd::wait_key(Machine& m) {
  take_snaps(m);
  // Checked after the snapshots, so those ending a script are still taken.
  if (script_.empty()) throw KeysExhausted{};
  uint16_t word = script_.front().word;
  script_.pop_front();
  return word;
}

void HeadlessFrontEnd::poll_keys(Machine& m) {
  // Type-ahead: keys marked ahead are in the buffer before the program looks.
  while (!script_.empty() && script_.front().kind == KeyEvent::Kind::key && script_.front().ahead) {
    // With the buffer full, the key stays in the script for a later look.
    if (!m.push_key(script_.front().word)) break;
    script_.pop_front();
  }
}

}  // namespace corvana::pc
