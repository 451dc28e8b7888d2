// The handles a DOS program is given by its parent (INT 21h AH=3Fh and
// AH=40h on them): standard input, output and error, and others the parent
// left open. What the program writes to them is kept until the host has the
// terminal back, so that an answer meant for a script never lands on the
// screen; standard input is the host's own.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "pc/machine.h"

namespace corvana::pc {

namespace {
// More than any answer a program gives; beyond it a write fails as on a
// full disk rather than taking the host's memory.
constexpr std::size_t kept_bytes_limit = 64u << 20;
}  // namespace

bool dos_handle_open(int handle) {
  const std::vector<int>& given = machine().description().inherited_handles;
  return std::find(given.begin(), given.end(), handle) != given.end();
}

int dos_handle_write(int handle, const void* data, unsigned count) {
  Machine& m = machine();
  if (!dos_handle_open(handle) || (!data && count) || count > INT_MAX) {
    errno = EBADF;
    return -1;
  }
  std::size_t kept = 0;
  for (const auto& [h, bytes] : m.handle_output) kept += bytes.size();
  if (count > kept_bytes_limit - kept) {
    errno = ENOSPC;
    return -1;
  }
  if (m.handle_output.empty() || m.handle_output.back().first != handle)
    m.handle_output.emplace_back(handle, std::string());
  m.handle_output.back().second.append(static_cast<const char*>(data), count);
  return static_cast<int>(count);
}

int dos_handle_read(int handle, void* data, unsigned count) {
  Machine& m = machine();
  if (handle != 0 || !dos_handle_open(handle) || (!data && count) || count > INT_MAX) {
    errno = EBADF;
    return -1;
  }
  // The screen shows what the program drew before it waits on its input.
  m.front().pass_time(0);
  for (;;) {
    const ssize_t n = ::read(m.description().standard_input, data, count);
    if (n >= 0) return static_cast<int>(n);
    if (errno != EINTR) return -1;
  }
}

}  // namespace corvana::pc
