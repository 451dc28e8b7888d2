// The C library's heap within the current machine's budget.
#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <limits>

#include "pc/machine.h"

namespace corvana::pc {

namespace {
// Each block is preceded by its size, padded so that the block stays aligned.
constexpr std::size_t header_bytes = alignof(std::max_align_t);
}  // namespace

void* heap_alloc(std::size_t n) {
  Machine& m = machine();
  if (n > std::numeric_limits<std::size_t>::max() - header_bytes) return nullptr;
  if (const std::optional<std::size_t>& limit = m.description().heap_limit) {
    if (m.heap_in_use > *limit || n > *limit - m.heap_in_use) return nullptr;
  }
  auto* raw = static_cast<unsigned char*>(std::malloc(header_bytes + n));
  if (!raw) return nullptr;
  *reinterpret_cast<std::size_t*>(raw) = n;
  m.heap_in_use += n;
  return raw + header_bytes;
}

void heap_free(void* block) {
  if (!block) return;
  unsigned char* raw = static_cast<unsigned char*>(block) - header_bytes;
  std::size_t n = *reinterpret_cast<std::size_t*>(raw);
  // A block may outlive the machine it came from (a test's static state).
  if (has_machine()) machine().heap_in_use -= std::min(n, machine().heap_in_use);
  std::free(raw);
}

}  // namespace corvana::pc
