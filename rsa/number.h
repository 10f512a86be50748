// The one number type of the dialog's arithmetic.
#pragma once

#include <cstdint>

namespace rsa {

// Every number of the dialog: the entered ones, n, n1, d, e, key codes and cipher
// numbers. Products are formed in Wide, which holds the product of any two.
using Number = std::int16_t;
using Wide = std::int32_t;
static_assert(sizeof(Wide) >= 2 * sizeof(Number));

}  // namespace rsa
