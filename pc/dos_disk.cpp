#include "dos_disk.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

namespace corvana::pc {

namespace {

constexpr uint64_t most = 65535;  // each of the three factors is a 16-bit word
// FFFFh sectors per cluster in AX means "no such drive": the most a drive can
// report keeps AX one below.
constexpr uint64_t cap = (most - 1) * most * most;
using Factors = std::array<uint64_t, 3>;

// The primes up to 65535, for trial division.
const std::vector<uint64_t>& small_primes() {
  static const std::vector<uint64_t> primes = [] {
    std::vector<bool> composite(most + 1);
    std::vector<uint64_t> out;
    for (uint64_t p = 2; p <= most; ++p) {
      if (composite[p]) continue;
      out.push_back(p);
      for (uint64_t q = p * p; q <= most; q += p) composite[q] = true;
    }
    return out;
  }();
  return primes;
}

// n as a x b x c with each in 1..65535, or nullopt.
std::optional<Factors> split_three(uint64_t n) {
  // Only the divisors up to 65535 can be factors; a prime factor above that
  // rules n out.
  std::vector<uint64_t> divisors{1};
  uint64_t rest = n;
  auto take_prime = [&](uint64_t p) {
    std::size_t before = divisors.size();
    for (uint64_t power = p; rest % p == 0; power = std::min(power, most + 1) * p) {
      rest /= p;
      for (std::size_t i = 0; i < before; ++i)
        if (divisors[i] * power <= most) divisors.push_back(divisors[i] * power);
    }
  };
  for (uint64_t p : small_primes()) {
    if (p * p > rest) break;
    take_prime(p);
  }
  if (rest > most) return std::nullopt;
  if (rest > 1) take_prime(rest);
  std::sort(divisors.begin(), divisors.end());

  for (uint64_t a : divisors) {
    uint64_t m = n / a;
    if (m > most * most) continue;
    for (auto b = std::lower_bound(divisors.begin(), divisors.end(), (m + most - 1) / most);
         b != divisors.end(); ++b)
      if (m % *b == 0) return Factors{a, *b, m / *b};
  }
  return std::nullopt;
}

// Near the top of the range the products are too far apart to search for
// one by one; there the largest a >= b >= c is looked for directly, which
// is quick because a and b then lie close below 65535.
Factors largest_product(uint64_t n) {
  auto root = static_cast<uint64_t>(std::cbrt(static_cast<double>(n)));
  while (root * root * root > n) --root;
  Factors best{root, root, root};
  uint64_t best_product = root * root * root;
  for (uint64_t a = most; a >= root && best_product < n; --a) {
    uint64_t m = n / a;
    auto low = static_cast<uint64_t>(std::sqrt(static_cast<double>(m)));
    while (low * low > m) --low;
    for (uint64_t b = std::min(a, m); b >= low && b > 0 && best_product < n; --b) {
      uint64_t c = std::min(m / b, most);
      if (a * b * c > best_product) {
        best = {a, b, c};
        best_product = a * b * c;
      }
    }
  }
  return best;
}

}  // namespace

DiskFree disk_free_from_bytes(uint64_t bytes) {
  uint64_t n = std::min(bytes, cap);
  std::optional<Factors> f;
  if (n > cap / 100 * 85) f = largest_product(n);
  for (; !f && n > 0; --n) f = split_three(n);
  if (!f) return DiskFree{1, 0, 512, static_cast<uint16_t>(most)};
  // The largest factor counts clusters, as on a real drive.
  std::sort(f->begin(), f->end());
  return DiskFree{static_cast<uint16_t>((*f)[0]), static_cast<uint16_t>((*f)[2]),
                  static_cast<uint16_t>((*f)[1]), static_cast<uint16_t>(most)};
}

DiskFree dos_disk_free(const Drive& drive) {
  if (drive.free_bytes) return disk_free_from_bytes(*drive.free_bytes);
  // DOS reports at most 65535 clusters of 64 sectors of 512 bytes (2 GB).
  struct statvfs vfs {};
  uint64_t free = statvfs(drive.folder.c_str(), &vfs) == 0
                      ? static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize
                      : 0;
  auto clusters = static_cast<uint16_t>(std::min<uint64_t>(free / (64 * 512), most));
  return DiskFree{64, clusters, 512, static_cast<uint16_t>(most)};
}

}  // namespace corvana::pc
