// The arithmetic of the RSA dialog, apart from the screen: plain functions of
// values, and the reading of a number from a stream.
#pragma once

#include <cstdint>

#include "console/streams.h"

namespace rsa {

bool is_prime(std::int16_t x);
// Whether p*q fits the 16-bit numbers the key is made of.
bool product_fits(std::int16_t p, std::int16_t q);
struct Key {
  std::int16_t n, n1, d, e;
  bool operator==(const Key&) const = default;
};
Key derive_key(std::int16_t p, std::int16_t q);  // p and q prime, product_fits(p, q)
std::int16_t cipher(int ch, std::int16_t e, std::int16_t n);  // ch to the power e, modulo n

// Reading a number from standard input.
enum class Read { Number, NotANumber, End };
struct ReadResult {
  Read status = Read::Number;
  std::int16_t value = 0;
};
ReadResult read_number(console::InputStream& in);

}  // namespace rsa
