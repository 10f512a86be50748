// Terminal bytes of any kind: decoding always makes progress, only codes 0 to 255
// come out, an extended key has a scan code, and nothing waits once input has ended.
#include <cstddef>
#include <cstdint>
#include <span>

#include "console/keys.h"

namespace {
void check(bool ok) {
  if (!ok) __builtin_trap();
}

void drain(std::span<const unsigned char> bytes, const console::HighHalf* high_half) {
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    const auto rest = bytes.subspan(pos);
    // With more to come, a prefix may ask for more; then the whole rest decides.
    console::DecodedKey k = console::decode_key(rest, false, high_half);
    if (k.status == console::Decode::NeedMore) k = console::decode_key(rest, true, high_half);
    check(k.status != console::Decode::NeedMore);
    check(k.length >= 1 && k.length <= rest.size());
    if (k.status == console::Decode::Key) {
      check(k.code >= 0 && k.code <= 255);
      if (k.extended) check(k.code != 0);
    }
    pos += k.length;
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const unsigned char> bytes(data, size);
  drain(bytes, nullptr);
  console::HighHalf koi{};
  for (int i = 0; i < 128; ++i) koi[i] = (i % 3 == 0) ? 0 : 0x0400 + i;
  drain(bytes, &koi);
  return 0;
}
