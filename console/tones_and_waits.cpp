// Tones of the PC speaker and timed waits, both busy loops.
#include <cmath>
#include <cstdint>

#include "console/console.h"
#include "pc/pc.h"

namespace corvana {

namespace {

// The divisor's numerator: not the timer's 1,193,182 Hz input clock, so each
// tone sounds at about 0.9 of its nominal frequency.
constexpr int32_t tone_numerator = 1331000;
constexpr uint32_t loops_per_unit = 2801;

double time_of_day() {
  int16_t h = 0, m = 0, s = 0, hs = 0;
  dos_get_time(&h, &m, &s, &hs);
  return h * 3600.0 + m * 60.0 + s + hs / 100.0;
}

}  // namespace

void speaker_tone(int16_t frequency, int16_t duration) {
  // Below 21 Hz the divisor would not fit the timer's 16 bits.
  if (frequency < 21 || duration <= 0) return;
  uint16_t divisor = static_cast<uint16_t>(tone_numerator / frequency);
  pc::outp(0x43, 0xB6);  // channel 2, low byte then high, square wave, binary
  pc::outp(0x42, static_cast<uint8_t>(divisor));
  pc::outp(0x42, static_cast<uint8_t>(divisor >> 8));
  uint8_t kept = pc::inp(0x61);
  pc::outp(0x61, static_cast<uint8_t>(kept | 0x03));  // timer gate and speaker on
  for (int16_t i = 0; i < duration; ++i) pc::delay_loop(loops_per_unit);
  pc::outp(0x61, kept);
}

int16_t error_beep() {
  speaker_tone(550, 55);
  return 1;
}

void reject_beep() {
  speaker_tone(1250, 4);
  speaker_tone(850, 4);
}

int16_t wait_seconds(double seconds) {
  if (std::isnan(seconds)) return 1;
  double start = time_of_day();
  double last = start;
  double days = 0;
  for (;;) {
    double now = time_of_day();
    // The time of day starts again from 0 at midnight; count the days passed
    // so that a wait across it still ends after the seconds asked for.
    if (now < last) days += 86400.0;
    last = now;
    if (now + days - start >= seconds) return 1;
  }
}

}  // namespace corvana
