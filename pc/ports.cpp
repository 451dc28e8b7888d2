// I/O ports: timer channel 2 and the speaker gate, the monochrome status port,
// and the calibrated delay loop that times the speaker.
#include <cmath>

#include "pc/machine.h"

namespace corvana::pc {

namespace {
constexpr double timer_clock_hz = 1193182.0;
}  // namespace

uint8_t Machine::inp(uint16_t port) {
  switch (port) {
    case 0x61:
      return port61_;
    case 0x3BA:
      // Bit 3 stays clear; bit 7 is the vertical sync a Hercules card shows and
      // a plain monochrome adapter does not.
      switch (desc_.adapter.mono_port) {
        case Adapter::MonoPort::mda:
          return 0x80;
        case Adapter::MonoPort::hercules:
          herc_toggle_ = !herc_toggle_;
          return herc_toggle_ ? 0x80 : 0x00;
        case Adapter::MonoPort::none:
          break;
      }
      return 0xFF;
    default:
      return 0xFF;
  }
}

void Machine::outp(uint16_t port, uint8_t value) {
  switch (port) {
    case 0x43:
      if (value == 0xB6) timer_low_next_ = true;
      break;
    case 0x42:
      timer_divisor_ = timer_low_next_
                           ? static_cast<uint16_t>((timer_divisor_ & 0xFF00) | value)
                           : static_cast<uint16_t>((timer_divisor_ & 0x00FF) | (value << 8));
      timer_low_next_ = !timer_low_next_;
      break;
    case 0x61: {
      // The speaker sounds while both the timer gate and the speaker data bit are set.
      bool was_on = (port61_ & 3) == 3;
      port61_ = value;
      bool on = (port61_ & 3) == 3;
      if (on && !was_on) {
        tone_hz_ = timer_clock_hz / (timer_divisor_ ? timer_divisor_ : 65536);
        tone_started_us_ = front_.now_us();
        front_.speaker(tone_hz_);
      } else if (was_on && !on) {
        double ms = static_cast<double>(front_.now_us() - tone_started_us_) / 1000.0;
        tones.push_back(
            Tone{static_cast<int>(std::lround(tone_hz_)), static_cast<int>(std::llround(ms))});
        front_.speaker(0);
      }
      break;
    }
    default:
      break;
  }
}

void Machine::delay_loop(uint32_t iterations) {
  front_.pass_time(uint64_t{iterations} * 10000 / loops_per_10ms);
}

}  // namespace corvana::pc
