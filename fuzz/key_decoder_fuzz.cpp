// Terminal bytes in any order and any split: the decoder never reads out of
// bounds, never leaves a sequence pending after the delay, and typing after
// any garbage still arrives as typed.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "host/terminal/key_decoder.h"
#include "pc/key_words.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte chooses UTF-8 and how the rest is cut into reads.
  const bool utf8 = data[0] & 1;
  const size_t chunk = 1 + (data[0] >> 1);
  corvana::host::KeyDecoder d(utf8);
  std::vector<uint16_t> out;
  for (size_t i = 1; i < size; i += chunk) {
    d.feed(data + i, size - i < chunk ? size - i : chunk, out);
  }
  d.timeout(out);
  if (d.pending()) std::abort();
  out.clear();
  const uint8_t q = 'q';
  d.feed(&q, 1, out);
  if (out.size() != 1 || out[0] != corvana::pc::bios::Typed('q')) std::abort();
  return 0;
}
