// The terminal front end: the emulated screen in a real terminal, the keys a
// person types there, real time.
#pragma once

#include <memory>

#include "pc/machine.h"

namespace corvana::host {

class TerminalFrontEnd : public pc::FrontEnd {
 public:
  // Throws std::runtime_error when there is no usable terminal. `centred`:
  // on a terminal larger than the screen, the screen shows in its middle.
  explicit TerminalFrontEnd(bool centred = false, bool leaves_last_screen = true);
  ~TerminalFrontEnd() override;
  TerminalFrontEnd(const TerminalFrontEnd&) = delete;
  TerminalFrontEnd& operator=(const TerminalFrontEnd&) = delete;
  // Draws the last screen, restores the terminal and leaves the screen in view.
  void finish(pc::Machine& m);

  uint16_t wait_key(pc::Machine& m) override;  // throws InputClosed when input ends
  void poll_keys(pc::Machine& m) override;     // throws InputClosed when input ends
  uint64_t now_us() override;
  void pass_time(uint64_t us) override;
  void pass_video_time(uint64_t us) override;  // gathered into frames
  void speaker(double hz) override;
  void video_changed(pc::Machine& m) override;

 private:
  struct Terminal;  // the terminal's signals, input and screen writer, put together
  std::unique_ptr<Terminal> t_;
};

}  // namespace corvana::host
