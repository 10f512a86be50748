// The RSA dialog: two primes in, the key numbers out, then one cipher number a key.
#pragma once

#include <cstdint>

#include "console/streams.h"

namespace rsa {

// Program-wide state the data dialog leaves behind.
extern int fl;              // 1 once a dialog has completed
extern std::int16_t d, e;   // the key numbers of the last dialog
extern int io_handle;       // the console device of the last dialog

// The data command: runs one dialog to its end.
void InputData(std::int16_t& p, std::int16_t& q, char*& buf);

// The arithmetic, apart from the screen.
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
