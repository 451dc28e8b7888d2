#include "terminal_input.h"

#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <utility>

namespace corvana::host {
namespace {

constexpr std::size_t max_queued_keys = 256;  // beyond this, typing is dropped as a BIOS does

uint64_t now_us() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

}  // namespace

TerminalInput::TerminalInput(bool utf8, std::function<std::vector<TerminalKey>()> keys)
    : utf8_(utf8), keys_of_terminal_(std::move(keys)) {
  if (const char* d = std::getenv("ESCDELAY")) {
    char* end = nullptr;
    long ms = std::strtol(d, &end, 10);
    if (end != d && ms >= 0 && ms <= 10000) escape_delay_us_ = static_cast<uint64_t>(ms) * 1000;
  }
}

void TerminalInput::read() {
  std::array<uint8_t, 512> buf;
  ssize_t n = ::read(STDIN_FILENO, buf.data(), buf.size());
  if (n == 0) throw pc::InputClosed{};
  if (n < 0) {
    if (errno == EINTR || errno == EAGAIN) return;
    throw pc::InputClosed{};
  }
  decoded_.clear();
  if (!decoder_) decoder_.emplace(utf8_, keys_of_terminal_());
  decoder_->feed(buf.data(), static_cast<std::size_t>(n), decoded_);
  queue();
  last_byte_us_ = now_us();
}

void TerminalInput::queue() {
  for (uint16_t w : decoded_) {
    if (w == KeyDecoder::refused_character || refuse_all_) {
      refused_ = true;
    } else if (keys_.size() < max_queued_keys) {
      keys_.push_back(w);
    }
  }
}

void TerminalInput::wait(int wake_fd) {
  pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {wake_fd, POLLIN, 0}};
  int r = poll(fds, 2, escape_wait_ms());
  if (r < 0) {
    if (errno == EINTR) return;
    throw pc::InputClosed{};
  }
  if (fds[0].revents & POLLNVAL) throw pc::InputClosed{};
  // A resize first: keys typed after it are read under what it brings.
  if (fds[1].revents & POLLIN) return;
  if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) read();
}

void TerminalInput::read_waiting() {
  for (int reads = 0; reads < 16 && keys_.size() < max_queued_keys; ++reads) {
    pollfd fd{STDIN_FILENO, POLLIN, 0};
    if (poll(&fd, 1, 0) <= 0) break;
    if (fd.revents & POLLNVAL) throw pc::InputClosed{};
    read();
  }
}

void TerminalInput::settle_escape() {
  if (!decoder_ || !decoder_->pending() || now_us() - last_byte_us_ < escape_delay_us_) return;
  decoded_.clear();
  decoder_->timeout(decoded_);
  queue();
}

// -1 (no timeout) when no sequence is under way.
int TerminalInput::escape_wait_ms() const {
  if (!decoder_ || !decoder_->pending()) return -1;
  uint64_t waited = now_us() - last_byte_us_;
  if (waited >= escape_delay_us_) return 0;
  return static_cast<int>((escape_delay_us_ - waited + 999) / 1000);
}

std::optional<uint16_t> TerminalInput::take_key() {
  if (keys_.empty()) return std::nullopt;
  uint16_t w = keys_.front();
  keys_.pop_front();
  return w;
}

bool TerminalInput::take_refused() { return std::exchange(refused_, false); }

void TerminalInput::deliver(pc::Machine& m) {
  while (!keys_.empty() && m.push_key(keys_.front())) keys_.pop_front();
}

}  // namespace corvana::host
