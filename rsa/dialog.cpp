#include "rsa/rsa.h"

namespace rsa {
int fl = 0;
std::int16_t d = 0, e = 0;
int io_handle = 0;
void InputData(std::int16_t&, std::int16_t&, char*&) {}
}  // namespace rsa
