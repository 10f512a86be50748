// The RSA dialog: two primes in, the key numbers out, then one cipher number a key.
#pragma once

#include "rsa/number.h"

namespace rsa {

// 1 once a data dialog has completed: the run command reads it.
extern int fl;

// The data command: runs one dialog to its end.
void InputData(Number& p, Number& q, char*& buf);

}  // namespace rsa
