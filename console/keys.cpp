#include "console/keys.h"

namespace console {

DecodedKey decode_key(std::span<const unsigned char> bytes, bool, const HighHalf*) {
  if (bytes.empty()) return {Decode::NeedMore, 0, false, 0};
  return {Decode::Key, 1, false, bytes[0]};
}

}  // namespace console
