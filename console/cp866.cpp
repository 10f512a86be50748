#include "console/cp866.h"

namespace console {

const std::array<char32_t, 256> kCp866 = cp866_detail::kTable;

std::string cp866_to_utf8(std::string_view bytes) {
  std::string out;
  for (char b : bytes) out += to_utf8(kCp866[static_cast<unsigned char>(b)]);
  return out;
}

}  // namespace console
