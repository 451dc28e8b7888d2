// The bytes a terminal sends for the keys a person presses, turned into the
// BIOS key words (scan code high, character low) a PC keyboard gives.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace corvana::host {

// One key as a terminal's own description of it sends it, and the BIOS word
// it stands for; 0 for a key a PC's keyboard read does not give (F11, F12),
// which then gives nothing.
struct TerminalKey {
  std::string bytes;
  uint16_t word;
};

// A terminal's key strings and their BIOS words, from its description's key
// capabilities: `lookup` gives a capability's string by its name, empty when
// the description has none.
std::vector<TerminalKey> terminal_keys(const std::function<std::string(const char*)>& lookup);

class KeyDecoder {
 public:
  // Given instead of a key: a character typed whose code page 437 code is one
  // of the library's key codes (80h and up), which must not act as that key.
  static constexpr uint16_t refused_character = 0xFFFF;

  // utf8: the terminal sends UTF-8; otherwise bytes 80h and up are ignored.
  // keys: the terminal's own key strings, read ahead of the built-in table.
  explicit KeyDecoder(bool utf8 = false, std::vector<TerminalKey> keys = {});

  // Decodes n bytes; every key completed by them is appended to out.
  void feed(const uint8_t* p, std::size_t n, std::vector<uint16_t>& out);
  // The escape delay passed with nothing more: a lone Esc is the Esc key, an
  // unfinished sequence is dropped.
  void timeout(std::vector<uint16_t>& out);
  // A sequence is under way: the caller should call timeout() once the escape
  // delay passes without more bytes.
  bool pending() const { return state_ != State::ground || !held_.empty(); }

 private:
  enum class State { ground, esc, csi, ss3, linux_fkey, string, string_esc, mouse, utf8 };

  void step(uint8_t b, std::vector<uint16_t>& out);
  void ground(uint8_t b, std::vector<uint16_t>& out);
  void after_esc(uint8_t b, std::vector<uint16_t>& out);
  void csi_final(uint8_t final_byte, std::vector<uint16_t>& out);
  void ss3_final(uint8_t final_byte, std::vector<uint16_t>& out);
  void start_sequence(State s);
  void hold(uint8_t b, std::vector<uint16_t>& out);
  const TerminalKey* exact(const std::string& bytes) const;
  bool begins_longer(const std::string& bytes) const;

  std::vector<TerminalKey> keys_;
  std::string held_;  // bytes that begin one of keys_, not yet decided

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
