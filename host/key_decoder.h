// The bytes a terminal sends for the keys a person presses, turned into the
// BIOS key words (scan code high, character low) a PC keyboard gives.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace corvana::host {

class KeyDecoder {
 public:
  // utf8: the terminal sends UTF-8; otherwise bytes 80h and up are ignored.
  explicit KeyDecoder(bool utf8 = false) : utf8_(utf8) {}

  // Decodes n bytes; every key completed by them is appended to out.
  void feed(const uint8_t* p, std::size_t n, std::vector<uint16_t>& out);
  // The escape delay passed with nothing more: a lone Esc is the Esc key, an
  // unfinished sequence is dropped.
  void timeout(std::vector<uint16_t>& out);
  // A sequence is under way: the caller should call timeout() once the escape
  // delay passes without more bytes.
  bool pending() const { return state_ != State::ground; }

 private:
  enum class State { ground, esc, csi, ss3, linux_fkey, string, string_esc, mouse, utf8 };

  void step(uint8_t b, std::vector<uint16_t>& out);
  void ground(uint8_t b, std::vector<uint16_t>& out);
  void after_esc(uint8_t b, std::vector<uint16_t>& out);
  void csi_final(uint8_t final_byte, std::vector<uint16_t>& out);
  void ss3_final(uint8_t final_byte, std::vector<uint16_t>& out);
  void start_sequence(State s);

  bool utf8_;
  State state_ = State::ground;
  // Parameter and intermediate bytes of the CSI or SS3 sequence under way;
  // a longer sequence is swallowed and dropped.
  std::array<uint8_t, 32> params_{};
  std::size_t param_len_ = 0;
  bool overflow_ = false;
  uint8_t intro_ = 0;        // the byte after ESC that opened a string
  std::size_t skip_ = 0;     // raw bytes of a mouse report still to come
  char32_t code_point_ = 0;  // UTF-8 character under way
  int utf8_left_ = 0;
  char32_t utf8_min_ = 0;
};

}  // namespace corvana::host
