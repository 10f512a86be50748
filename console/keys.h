// Terminal bytes to PC key codes: a pure function over a byte buffer.
#pragma once

#include <array>
#include <cstddef>
#include <span>

namespace console {

// How long a lone Esc waits for the rest of an escape sequence.
inline constexpr int kEscapeDelayMs = 50;

enum class Decode {
  Key,       // `length` bytes make one key
  NeedMore,  // the bytes so far begin a key; wait for more (or call again with at_end)
  Skip,      // `length` bytes make nothing the program sees (mouse, unknown sequences)
};

struct DecodedKey {
  Decode status = Decode::Skip;
  std::size_t length = 0;
  bool extended = false;  // true: getch gives 0, then `code` as the scan code
  int code = 0;           // 0 to 255
};

// High-half table for a single-byte locale: bytes 0x80..0xFF to Unicode (0 for none).
using HighHalf = std::array<char32_t, 128>;

// Decodes the key at the start of `bytes`. `at_end`: no more bytes will come for now,
// so a lone Esc is Esc and a cut sequence is skipped. `high_half` is null when the
// terminal speaks UTF-8. Never returns NeedMore when at_end is set.
DecodedKey decode_key(std::span<const unsigned char> bytes, bool at_end,
                      const HighHalf* high_half = nullptr);

}  // namespace console
