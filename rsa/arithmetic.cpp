#include <algorithm>
#include <cstdint>

#include "rsa/arithmetic.h"

namespace rsa {

// Every divisor from 2 up to x-1 is tried, as the program always did: slow on
// paper, instant for 16-bit numbers.
bool is_prime(std::int16_t x) {
  if (x < 2) return false;
  bool divisible = false;
  for (int i = 2; i < x; ++i)
    if (x % i == 0) divisible = true;
  return !divisible;
}

bool product_fits(std::int16_t p, std::int16_t q) {
  const std::int32_t product = std::int32_t{p} * q;
  return product >= INT16_MIN && product <= INT16_MAX;
}

namespace {

// Whether some i from 2 to the larger of the two divides both; the trial runs to the end.
bool share_divisor(std::int32_t n1, std::int32_t candidate) {
  const std::int32_t m = std::max(n1, candidate);
  bool p1 = false;
  for (std::int32_t i = 2; i <= m; ++i)
    if (n1 % i == 0 && candidate % i == 0) p1 = true;
  return p1;
}

}  // namespace

Key derive_key(std::int16_t p, std::int16_t q) {
  const std::int32_t n = std::int32_t{p} * q;
  const std::int32_t n1 = (std::int32_t{p} - 1) * (std::int32_t{q} - 1);
  std::int32_t d = 2;
  while (share_divisor(n1, d)) ++d;
  // Congruent to 1 modulo n1; with n1 = 1 every candidate is, so e = 1.
  std::int32_t e = 1;
  while ((e * d) % n1 != 1 % n1) ++e;
  return {static_cast<std::int16_t>(n), static_cast<std::int16_t>(n1), static_cast<std::int16_t>(d),
          static_cast<std::int16_t>(e)};
}

std::int16_t cipher(int ch, std::int16_t e, std::int16_t n) {
  std::int32_t kod = 1;
  for (int st = 1; st <= e; ++st) kod = (kod * ch) % n;
  return static_cast<std::int16_t>(kod);
}

}  // namespace rsa
