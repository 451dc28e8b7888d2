// The keys typed at the terminal: its bytes read as they come and decoded
// into BIOS key words, a lone Esc told from the start of a key's sequence by
// the pause that follows it.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "key_decoder.h"
#include "pc/machine.h"

namespace corvana::host {

class TerminalInput {
 public:
  // The escape delay is ESCDELAY's, in milliseconds, as terminal programs read it.
  // keys: the terminal's own key strings, from its description, asked for
  // when the first bytes come: the first screen does not wait for them.
  TerminalInput(bool utf8, std::function<std::vector<TerminalKey>()> keys);

  // Sleeps until the terminal sends something, wake_fd turns readable or a
  // pending Esc is due, and reads what came, unless woken: then what comes
  // is read after the caller has dealt with the wake. The reads throw
  // pc::InputClosed when input ends.
  void wait(int wake_fd);
  // Reads what the terminal has sent already, without waiting.
  void read_waiting();
  // Once the escape delay has passed without more bytes, the sequence under
  // way is decided: a lone Esc is the Esc key.
  void settle_escape();

  // The next key typed, if any.
  std::optional<uint16_t> take_key();
  // As many waiting keys as the machine's buffer takes: type-ahead.
  void deliver(pc::Machine& m);
  // Whether a character was refused since the last call (a key code typed as
  // a character, or any key while refusing): the front end rings the bell.
  bool take_refused();
  // While on, every key decoded is refused.
  void refuse_keys(bool on) { refuse_all_ = on; }

 private:
  void read();
  void queue();
  int escape_wait_ms() const;

  bool utf8_;
  std::function<std::vector<TerminalKey>()> keys_of_terminal_;
  std::optional<KeyDecoder> decoder_;  // made with the first bytes read
  std::vector<uint16_t> decoded_;
  std::deque<uint16_t> keys_;
  uint64_t escape_delay_us_ = 25000;
  uint64_t last_byte_us_ = 0;
  bool refused_ = false;
  bool refuse_all_ = false;
};

}  // namespace corvana::host
