#include <gtest/gtest.h>

#include <cstdint>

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

}  // namespace
