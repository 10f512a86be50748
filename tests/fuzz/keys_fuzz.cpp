// Terminal bytes of any kind: decoding always makes progress, only codes 0 to 255
// come out, an extended key has a scan code, and nothing waits once input has ended;
// with the built-in families alone, with a description's strings first, and with a
// locale's own decoder of characters.
#include <cstddef>
#include <cstdint>
#include <span>

#include "console/keys.h"

namespace {
void check(bool ok) {
  if (!ok) __builtin_trap();
}

void drain(std::span<const unsigned char> bytes, const console::KeyContext& context) {
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    const auto rest = bytes.subspan(pos);
    // With more to come, a prefix may ask for more; then the whole rest decides.
    console::DecodedKey k = console::decode_key(rest, false, context);
    if (k.status == console::Decode::NeedMore) k = console::decode_key(rest, true, context);
    check(k.status != console::Decode::NeedMore);
    check(k.length >= 1 && k.length <= rest.size());
    if (k.status == console::Decode::Key) {
      check(k.code >= 0 && k.code <= 255);
      if (k.extended) check(k.code != 0);
    }
    pos += k.length;
  }
}

// Two-byte characters after a lead of 0x81 to 0xFE, as GB18030 and EUC-JP have them;
// some the code page has, most not.
console::TypedChar pairs(std::span<const unsigned char> bytes) {
  if (bytes[0] == 0x80 || bytes[0] == 0xFF) return {console::Decode::Skip, 1, 0};
  if (bytes.size() < 2) return {console::Decode::NeedMore, 0, 0};
  if (bytes[1] < 0x30) return {console::Decode::Skip, 1, 0};
  return {console::Decode::Key, 2, static_cast<char32_t>(0x0400 + ((bytes[0] ^ bytes[1]) & 0x7F))};
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const unsigned char> bytes(data, size);
  drain(bytes, {});
  console::KeyContext described;
  described.backspace = 0x08;
  described.strings = {{"\x1b[M", console::Key::F1, 0},
                       {"\x1b[1;5", console::Key::F12, console::kAlt},
                       {"\x1b[1;5Q", console::Key::Tab, console::kCtrl},
                       {"\x1bOx", console::Key::F10, 0},
                       {"\x7f", console::Key::Delete, 0}};
  described.characters = pairs;
  drain(bytes, described);
  return 0;
}
