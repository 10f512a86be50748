// The RSA dialog: two primes in, the key numbers out, then one cipher number a key.
#pragma once

#include <cstdint>

namespace rsa {

// 1 once a data dialog has completed: the run command reads it.
extern int fl;

// The data command: runs one dialog to its end.
void InputData(std::int16_t& p, std::int16_t& q, char*& buf);

}  // namespace rsa
