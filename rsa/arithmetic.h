// The arithmetic of the RSA dialog, apart from the screen: plain functions of
// values, and the reading of a number from a stream.
#pragma once

#include "console/streams.h"
#include "rsa/number.h"

namespace rsa {

bool is_prime(Number x);
// Whether p*q fits the numbers the key is made of.
bool product_fits(Number p, Number q);
struct Key {
  Number n, n1, d, e;
  bool operator==(const Key&) const = default;
};
Key derive_key(Number p, Number q);  // p and q prime, product_fits(p, q)
// ch to the power e, modulo n, in 0 to n-1; for ch from 0 to 32767 and n from 1.
Number cipher(int ch, Number e, Number n);

// Reading a number from standard input.
enum class Read { Number, NotANumber, End };
struct ReadResult {
  Read status = Read::Number;
  Number value = 0;
};
ReadResult read_number(console::InputStream& in);

}  // namespace rsa
