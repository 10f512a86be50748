// Code page 866, the Russian DOS code page: one byte a screen cell.
// Texts are written in the source as UTF-8 and turned into CP866 at compile time:
//   cputs("  Данные  "_cp866);   // 10 bytes, 10 cells
#pragma once

#include <array>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

#include "console/utf8.h"

namespace console {

// What a PC text screen shows for each byte, low control bytes included.
extern const std::array<char32_t, 256> kCp866;

namespace cp866_detail {
constexpr std::array<char32_t, 256> table() {
  std::array<char32_t, 256> t{};
  constexpr char32_t low[32] = {
      0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
      0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
      0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};
  constexpr char32_t graphics[48] = {
      0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
      0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
      0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
      0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580};
  constexpr char32_t tail[16] = {0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E, 0x045E,
                                 0x00B0, 0x2219, 0x00B7, 0x221A, 0x2116, 0x00A4, 0x25A0, 0x00A0};
  for (int i = 0; i < 32; ++i) t[i] = low[i];
  for (int i = 0x20; i < 0x7F; ++i) t[i] = static_cast<char32_t>(i);
  t[0x7F] = 0x2302;
  for (int i = 0; i < 48; ++i) t[0x80 + i] = 0x0410 + i;  // А..Я, а..п
  for (int i = 0; i < 48; ++i) t[0xB0 + i] = graphics[i];
  for (int i = 0; i < 16; ++i) t[0xE0 + i] = 0x0440 + i;  // р..я
  for (int i = 0; i < 16; ++i) t[0xF0 + i] = tail[i];
  return t;
}
inline constexpr std::array<char32_t, 256> kTable = table();
}  // namespace cp866_detail

// A character that shows nothing but its background.
constexpr bool is_blank_glyph(char32_t c) { return c == U' ' || c == 0xA0; }
// A byte that shows as a blank: the space, NUL and the no-break space 0xFF.
constexpr bool shows_blank(unsigned char b) { return is_blank_glyph(cp866_detail::kTable[b]); }

// The CP866 byte for a character, or -1 when the code page has none. A blank is 0x20.
constexpr int from_unicode(char32_t c) {
  if (c >= 0x20 && c < 0x7F) return static_cast<int>(c);
  for (int i = 0; i < 256; ++i)
    if (i != 0 && cp866_detail::kTable[i] == c) return i;
  return -1;
}

namespace cp866_detail {
template <std::size_t N>
struct Utf8Literal {
  char text[N]{};
  consteval Utf8Literal(const char (&s)[N]) {
    for (std::size_t i = 0; i < N; ++i) text[i] = s[i];
  }
  consteval std::size_t cells() const {
    std::size_t n = 0;
    for (std::size_t i = 0; i + 1 < N; ++n) i += character_at(i).length;
    return n;
  }
  constexpr Utf8Char character_at(std::size_t i) const {
    const Utf8Char c = utf8_char(std::string_view{text, N - 1}.substr(i));
    if (c.status != Utf8Char::Status::Char) throw std::logic_error("text not in UTF-8");
    return c;
  }
};

template <Utf8Literal L>
consteval auto encode() {
  std::array<char, L.cells() + 1> out{};
  std::size_t o = 0;
  for (std::size_t i = 0; i + 1 < sizeof(L.text);) {
    const Utf8Char c = L.character_at(i);
    const int b = from_unicode(c.ch);
    if (b < 0) throw std::logic_error("character not in code page 866");
    out[o++] = static_cast<char>(b);
    i += c.length;
  }
  return out;
}

template <Utf8Literal L>
inline constexpr auto kEncoded = encode<L>();
}  // namespace cp866_detail

namespace literals {
// "Выход"_cp866: the text as a NUL-terminated CP866 string, made at compile time.
template <cp866_detail::Utf8Literal L>
constexpr const char* operator""_cp866() {
  return cp866_detail::kEncoded<L>.data();
}
}  // namespace literals

}  // namespace console
