#include <algorithm>
#include <limits>

#include "rsa/arithmetic.h"

namespace rsa {

// Every divisor from 2 up to x-1 is tried, with no early stop: slow on paper,
// instant for 16-bit numbers.
bool is_prime(Number x) {
  if (x < 2) return false;
  bool divisible = false;
  for (int i = 2; i < x; ++i)
    if (x % i == 0) divisible = true;
  return !divisible;
}

bool product_fits(Number p, Number q) {
  const Wide product = Wide{p} * q;
  return product >= std::numeric_limits<Number>::min() && product <= std::numeric_limits<Number>::max();
}

namespace {

// Whether some i from 2 to the larger of the two divides both; the trial runs to the end.
bool share_divisor(Wide n1, Wide candidate) {
  const Wide m = std::max(n1, candidate);
  bool p1 = false;
  for (Wide i = 2; i <= m; ++i)
    if (n1 % i == 0 && candidate % i == 0) p1 = true;
  return p1;
}

}  // namespace

Key derive_key(Number p, Number q) {
  const Wide n = Wide{p} * q;
  const Wide n1 = (Wide{p} - 1) * (Wide{q} - 1);
  Wide d = 2;
  while (share_divisor(n1, d)) ++d;
  // Congruent to 1 modulo n1; with n1 = 1 every candidate is, so e = 1.
  Wide e = 1;
  while ((e * d) % n1 != 1 % n1) ++e;
  return {static_cast<Number>(n), static_cast<Number>(n1), static_cast<Number>(d), static_cast<Number>(e)};
}

// Square and multiply: ch to the power e as the product of ch^(2^i) over the bits i
// of e, each reduced modulo n at once. Every factor is below n, so a product of two
// stays below 32767^2, which Wide holds. With e = 0 the result is 1, as the empty
// product of e factors is, whatever n is.
Number cipher(int ch, Number e, Number n) {
  Wide kod = 1;
  Wide power = ch % n;
  for (int rest = e; rest > 0; rest >>= 1) {
    if (rest & 1) kod = (kod * power) % n;
    power = (power * power) % n;
  }
  return static_cast<Number>(kod);
}

}  // namespace rsa
