#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "rsa/arithmetic.h"

namespace {

TEST(IsPrime, Table) {
  // 32749 is the largest 16-bit prime.
  for (rsa::Number x : {2, 3, 7, 97, 181, 191, 32749}) EXPECT_TRUE(rsa::is_prime(x)) << x;
  // 32767 = 7 * 31 * 151 and 32761 = 181 * 181.
  for (rsa::Number x : {4, 9, 1, 0, -1, -7, -32768, 25, 91, 32767, 32761})
    EXPECT_FALSE(rsa::is_prime(x)) << x;
}

TEST(ProductFits, UpTo32767) {
  struct Case {
    rsa::Number p, q;
    bool fits;
  };
  const Case cases[] = {
      {3, 11, true},      {181, 181, true},  // 32761
      {181, 191, false},                     // 34571
      {32749, 2, false},  {2, 16381, true},  // 32762
      {2, 16411, false},                     // 32822
  };
  for (const Case& c : cases) EXPECT_EQ(rsa::product_fits(c.p, c.q), c.fits) << c.p << " * " << c.q;
}

TEST(DeriveKey, WorkedValues) {
  struct Case {
    rsa::Number p, q;
    rsa::Key key;  // n, n1, d, e
  };
  const Case cases[] = {
      {2, 3, {6, 2, 3, 1}},
      {3, 11, {33, 20, 3, 7}},
      {5, 7, {35, 24, 5, 5}},
      {7, 7, {49, 36, 5, 29}},
      {11, 13, {143, 120, 7, 103}},
      // d times e is beyond 16 bits here: 7 * 8743 = 61201 = 6 * 10200 + 1.
      {101, 103, {10403, 10200, 7, 8743}},
      // The largest pair that fits: 7 * 23143 = 162001 = 5 * 32400 + 1.
      {181, 181, {32761, 32400, 7, 23143}},
      // n1 = 1: every number is 1 modulo 1, so the first candidate is taken.
      {2, 2, {4, 1, 2, 1}},
  };
  for (const Case& c : cases) {
    const rsa::Key k = rsa::derive_key(c.p, c.q);
    EXPECT_EQ(k.n, c.key.n) << c.p << " " << c.q;
    EXPECT_EQ(k.n1, c.key.n1) << c.p << " " << c.q;
    EXPECT_EQ(k.d, c.key.d) << c.p << " " << c.q;
    EXPECT_EQ(k.e, c.key.e) << c.p << " " << c.q;
  }
}

TEST(DeriveKey, DIsTheSmallestNumberCoprimeToN1) {
  // n1 = 210 * 30 = 6300 = 2^2 * 3^2 * 5^2 * 7: every candidate up to 10 shares a divisor.
  const rsa::Key k = rsa::derive_key(211, 31);
  EXPECT_EQ(k.n1, 6300);
  EXPECT_EQ(k.d, 11);
  EXPECT_EQ((std::int32_t{k.d} * k.e) % k.n1, 1);
  EXPECT_LT(k.e, k.n1);
}

TEST(Cipher, Table) {
  struct Case {
    int ch;
    rsa::Number e, n, kod;
  };
  const Case cases[] = {
      // The key of 3 and 11.
      {65, 7, 33, 32},   // A
      {97, 7, 33, 4},    // a
      {48, 7, 33, 27},   // 0
      {13, 7, 33, 7},    // Enter
      {27, 7, 33, 3},    // Esc
      {0, 7, 33, 0},     // an extended key's prefix
      {75, 7, 33, 15},   // Left arrow's second code
      {33, 7, 33, 0},    // !, the same number as the prefix
      {1, 7, 33, 1},     // 1 to any power
      {255, 7, 33, 18},  // 255 is 24 modulo 33
      // The keys of 2 and 3 and of 2 and 2 have e = 1: the code itself, modulo n.
      {5, 1, 6, 5},
      {6, 1, 6, 0},
      {255, 1, 6, 3},
      {0, 1, 4, 0},
      {255, 1, 4, 3},
      // n = 10403, e = 8743: every step multiplies a number near 10000 by the code,
      // which needs more than 16 bits.
      {65, 8743, 10403, 10106},
      {255, 8743, 10403, 8668},
      {10106, 7, 10403, 65},  // decrypting with d gives the code back
  };
  for (const Case& c : cases)
    EXPECT_EQ(rsa::cipher(c.ch, c.e, c.n), c.kod) << c.ch << "^" << c.e << " mod " << c.n;
}

// ch to the power e modulo n as e multiplications, each product reduced at once.
rsa::Number cipher_by_multiplying(int ch, rsa::Number e, rsa::Number n) {
  std::int32_t kod = 1;
  for (int st = 1; st <= e; ++st) kod = (kod * ch) % n;
  return static_cast<rsa::Number>(kod);
}

// Every pair of primes p <= q whose product fits the key's numbers, by a sieve of
// its own rather than by the dialog's prime check.
std::vector<std::pair<int, int>> prime_pairs() {
  constexpr int kLargest = 32767 / 2;
  std::vector<bool> composite(kLargest + 1);
  std::vector<int> primes;
  for (int i = 2; i <= kLargest; ++i) {
    if (composite[static_cast<std::size_t>(i)]) continue;
    primes.push_back(i);
    for (int j = 2 * i; j <= kLargest; j += i) composite[static_cast<std::size_t>(j)] = true;
  }
  std::vector<std::pair<int, int>> pairs;
  for (std::size_t a = 0; a < primes.size(); ++a)
    for (std::size_t b = a; b < primes.size() && primes[a] * primes[b] <= 32767; ++b)
      pairs.push_back({primes[a], primes[b]});
  return pairs;
}

// Compares the cipher with the loop for the code at every e from 1 to `last`,
// stepping the loop once for each; with `only` set, at that e alone. Stops at the
// first difference.
testing::AssertionResult same_as_the_loop(int ch, int n, int last, int only = 0) {
  std::int32_t kod = 1 % n;
  if (only == 0 && rsa::cipher(ch, 0, static_cast<rsa::Number>(n)) != 1)
    return testing::AssertionFailure() << ch << "^0 mod " << n << " is not 1";
  for (int e = 1; e <= last; ++e) {
    kod = (kod * ch) % n;
    if (only != 0 && e != only) continue;
    const rsa::Number got = rsa::cipher(ch, static_cast<rsa::Number>(e), static_cast<rsa::Number>(n));
    if (got != kod)
      return testing::AssertionFailure() << ch << "^" << e << " mod " << n << " gives " << got << ", not " << kod;
  }
  return testing::AssertionSuccess();
}

TEST(Cipher, TheLoopsNumberAtEveryExponentOfTheSmallKeys) {
  // Every pair with n up to 300 (94 of them), every code, every e up to n1.
  int pairs = 0;
  for (const auto& [p, q] : prime_pairs()) {
    if (p * q > 300) continue;
    ++pairs;
    for (int ch = 0; ch <= 255; ++ch) ASSERT_TRUE(same_as_the_loop(ch, p * q, (p - 1) * (q - 1)));
  }
  EXPECT_EQ(pairs, 94);
}

TEST(Cipher, TheLoopsNumberForEveryKeyTheDialogMakesUpToN2000) {
  int pairs = 0;
  for (const auto& [p, q] : prime_pairs()) {
    if (p * q > 2000) continue;
    ++pairs;
    const rsa::Key key = rsa::derive_key(static_cast<rsa::Number>(p), static_cast<rsa::Number>(q));
    for (int ch = 0; ch <= 255; ++ch) ASSERT_TRUE(same_as_the_loop(ch, key.n, key.e, key.e));
  }
  EXPECT_EQ(pairs, 577);
}

TEST(Cipher, TheLoopsNumberForASampleOfTheLargerKeys) {
  const std::vector<std::pair<int, int>> pairs = prime_pairs();
  ASSERT_EQ(pairs.size(), 8110u);
  // Every 61st pair of all, beyond n = 2000, with codes across the range; then
  // the keys with the largest e, and the largest n, with every code.
  std::vector<std::pair<int, int>> sample;
  for (std::size_t i = 0; i < pairs.size(); i += 61)
    if (pairs[i].first * pairs[i].second > 2000) sample.push_back(pairs[i]);
  ASSERT_GT(sample.size(), 100u);
  for (const auto& [p, q] : sample) {
    const rsa::Key key = rsa::derive_key(static_cast<rsa::Number>(p), static_cast<rsa::Number>(q));
    for (int ch : {0, 1, 2, 13, 27, 65, 97, 128, 160, 200, 224, 254, 255})
      ASSERT_TRUE(same_as_the_loop(ch, key.n, key.e, key.e)) << p << " " << q;
  }
  // 127 * 241 = 30607 with e = 27491, 181 * 181 = 32761 with e = 23143, and
  // 2 * 16381 = 32762, the largest n of all.
  for (const auto& [p, q] : {std::pair{127, 241}, std::pair{181, 181}, std::pair{2, 16381}}) {
    const rsa::Key key = rsa::derive_key(static_cast<rsa::Number>(p), static_cast<rsa::Number>(q));
    for (int ch = 0; ch <= 255; ++ch) ASSERT_TRUE(same_as_the_loop(ch, key.n, key.e, key.e)) << p << " " << q;
  }
  EXPECT_EQ(rsa::derive_key(127, 241).e, 27491);
}

TEST(Cipher, TheLoopsNumberAtTheEdges) {
  // e = 0 is the empty product, 1, even modulo 1; n = 1 leaves 0 for any e from 1.
  EXPECT_EQ(rsa::cipher(5, 0, 1), cipher_by_multiplying(5, 0, 1));
  EXPECT_EQ(rsa::cipher(5, 0, 1), 1);
  EXPECT_EQ(rsa::cipher(5, 3, 1), 0);
  // The largest factors: codes and n near 32767, every product near 2^30.
  for (int ch : {32766, 32767, 32760, 16384})
    for (rsa::Number e : {1, 2, 3, 1000, 32767})
      for (rsa::Number n : {32767, 32766, 32761, 2})
        EXPECT_EQ(rsa::cipher(ch, e, n), cipher_by_multiplying(ch, e, n)) << ch << "^" << e << " mod " << n;
}

}  // namespace
