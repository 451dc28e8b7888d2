// The headless front end: keys from a script, a clock that moves only as the
// program waits or sounds, and snapshots of the screen on request.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "pc/machine.h"

namespace corvana::pc {

// One step of a key script. Four bytes: a script of 16 MiB is up to as many
// steps, all kept until the run ends.
struct KeyEvent {
  enum class Kind : uint8_t { key, snap };
  constexpr KeyEvent(Kind k = Kind::key, uint16_t w = 0, bool a = false)
      : kind(k), ahead(a), word(w) {}
  Kind kind;
  bool ahead;     // already in the keyboard buffer when next looked at
  uint16_t word;  // BIOS word: scan code high, character low
};
static_assert(sizeof(KeyEvent) == 4);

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
  const KeyEvent* next() const { return next_ < script_.size() ? &script_[next_] : nullptr; }
  // The script as given, and the place of its next step: no second copy.
  std::vector<KeyEvent> script_;
  std::size_t next_ = 0;
  uint64_t now_us_ = 0;
};

}  // namespace corvana::pc
