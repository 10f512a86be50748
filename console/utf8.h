// UTF-8, the encoding of the source's texts, of typed keys and of what nearly
// every terminal today shows.
#pragma once

#include <cstddef>
#include <string>

namespace console {

struct Utf8Char {
  enum class Status { Char, NeedMore, Invalid } status = Status::Invalid;
  std::size_t length = 0;  // Char: the character's bytes; Invalid: the bytes that are none (1 or more)
  char32_t ch = 0;
};

// The character at the start of `bytes` (a string_view or a span of bytes, not
// empty). Strict: overlong forms, surrogates and values past U+10FFFF are invalid.
template <class Bytes>
constexpr Utf8Char utf8_char(const Bytes& bytes) {
  using Status = Utf8Char::Status;
  const auto lead = static_cast<unsigned char>(bytes[0]);
  if (lead < 0x80) return {Status::Char, 1, lead};
  std::size_t extra;
  char32_t c;
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    extra = 1, c = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    extra = 2, c = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;   // overlong
    if (lead == 0xED) high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    extra = 3, c = lead & 0x07;
    if (lead == 0xF0) low = 0x90;   // overlong
    if (lead == 0xF4) high = 0x8F;  // past U+10FFFF
  } else {
    return {Status::Invalid, 1, 0};
  }
  for (std::size_t i = 1; i <= extra; ++i) {
    if (i >= bytes.size()) return {Status::NeedMore, 0, 0};
    const auto b = static_cast<unsigned char>(bytes[i]);
    const bool fits = i == 1 ? (b >= low && b <= high) : (b & 0xC0) == 0x80;
    if (!fits) return {Status::Invalid, i, 0};
    c = (c << 6) | (b & 0x3F);
  }
  return {Status::Char, extra + 1, c};
}

inline std::string to_utf8(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

}  // namespace console
