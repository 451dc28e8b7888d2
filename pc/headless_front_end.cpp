#include "pc/headless_front_end.h"

#include <algorithm>

namespace corvana::pc {

Snapshot take_snapshot(const Machine& m) {
  Snapshot s;
  // The page on view, straight from video memory: its first 4000 bytes.
  const auto page = m.vram.begin() + (m.active_page & 7u) * page_bytes;
  std::copy(page, page + static_cast<std::ptrdiff_t>(s.cells.size()), s.cells.begin());
  const Cursor& c = m.cursor[m.active_page & 7];
  s.row = c.row;
  s.col = c.col;
  s.start = m.cursor_start & 0x1F;
  s.end = m.cursor_end & 0x1F;
  s.hidden = (m.cursor_start & 0x20) != 0;
  return s;
}

HeadlessFrontEnd::HeadlessFrontEnd(std::vector<KeyEvent> script) : script_(std::move(script)) {}

void HeadlessFrontEnd::add_keys(const std::vector<KeyEvent>& more) {
  script_.insert(script_.end(), more.begin(), more.end());
}

std::size_t HeadlessFrontEnd::keys_left() const {
  std::size_t n = 0;
  for (std::size_t i = next_; i < script_.size(); ++i) n += script_[i].kind == KeyEvent::Kind::key;
  return n;
}

void HeadlessFrontEnd::take_snaps(Machine& m) {
  for (; next() && next()->kind == KeyEvent::Kind::snap; ++next_)
    snapshots.push_back(take_snapshot(m));
}

uint16_t HeadlessFrontEnd::wait_key(Machine& m) {
  take_snaps(m);
  if (!next()) throw KeysExhausted{};
  return script_[next_++].word;
}

void HeadlessFrontEnd::poll_keys(Machine& m) {
  // Type-ahead: keys marked ahead are in the buffer before the program looks.
  for (; next() && next()->kind == KeyEvent::Kind::key && next()->ahead; ++next_) {
    if (!m.push_key(next()->word)) break;
  }
}

}  // namespace corvana::pc
