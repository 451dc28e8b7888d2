// The headless front end: keys from a script, a clock that moves only as the
// program waits or sounds, and snapshots of the screen on request.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <vector>

#include "pc/machine.h"

namespace corvana::pc {

// One step of a key script.
struct KeyEvent {
  enum class Kind { key, snap } kind = Kind::key;
  uint16_t word = 0;   // BIOS word: scan code high, character low
  bool ahead = false;  // already in the keyboard buffer when next looked at
};

// The displayed page and the cursor at one moment.
struct Snapshot {
  std::array<uint8_t, 4000> cells{};  // character, attribute; row order
  uint8_t row = 0, col = 0, start = 0, end = 0;
  bool hidden = false;
};
Snapshot take_snapshot(const Machine& m);

class HeadlessFrontEnd : public FrontEnd {
 public:
  explicit HeadlessFrontEnd(std::vector<KeyEvent> script = {});
  void add_keys(const std::vector<KeyEvent>& more);
  void add_key(uint16_t word) { add_keys({KeyEvent{KeyEvent::Kind::key, word, false}}); }
  std::size_t keys_left() const;

  uint16_t wait_key(Machine& m) override;
  void poll_keys(Machine& m) override;
  uint64_t now_us() override { return now_us_; }
  void pass_time(uint64_t us) override { now_us_ += us; }

  std::vector<Snapshot> snapshots;

 private:
  void take_snaps(Machine& m);
  std::deque<KeyEvent> script_;
  uint64_t now_us_ = 0;
};

}  // namespace corvana::pc
