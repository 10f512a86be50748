/*
 * Turns the PC's sixteen colours into escape strings for two kinds of terminal. For 256 colours, a
 * table built at compile time maps each PC colour to its nearest entry, and the strings carry that
 * entry's number. For direct colour the palette's own values go into the strings, with no search.
 */
#include "console/terminal/colours.h"

#include <limits>

namespace console {

namespace {

constexpr int kCubeLevels[] = {0x00, 0x5f, 0x87, 0xaf, 0xd7, 0xff};

constexpr int squared_distance(Rgb a, Rgb b) {
  const int r = a.r - b.r, g = a.g - b.g, bl = a.b - b.b;
  return r * r + g * g + bl * bl;
}

std::string sgr(const char* lead, int n) { return "\x1b[" + std::string(lead) + std::to_string(n) + "m"; }

std::string sgr(const char* lead, Rgb c) {
  return "\x1b[" + std::string(lead) + std::to_string(c.r) + ";" + std::to_string(c.g) + ";" + std::to_string(c.b) +
         "m";
}

}  // namespace

// Kept constexpr and apart from rgb_of_256 so that the table below can be computed from it at
// compile time. Above 15 nothing is masked, so `index` must not pass 255.
constexpr Rgb rgb_of_256_at(int index) {
  if (index < 16) {
    // The ANSI order (IBGR) of the low entries is the PC's with red and blue swapped.
    const int pc = (index & 0b1010) | ((index & 1) << 2) | ((index & 4) >> 2);
    // ANSI 1, red, becomes PC 4.
    return kVgaPalette[static_cast<std::size_t>(pc & 15)];
  }
  if (index < 232) {
    const int i = index - 16;
    return {kCubeLevels[i / 36], kCubeLevels[i / 6 % 6], kCubeLevels[i % 6]};
  }
  const int gray = 8 + 10 * (index - 232);
  return {gray, gray, gray};
}

Rgb rgb_of_256(int index) { return rgb_of_256_at(index); }

namespace {

// Searched once, when the program is built.
constexpr std::array<int, 16> kNearest256 = [] {
  std::array<int, 16> nearest{};
  for (int pc = 0; pc < 16; ++pc) {
    const Rgb want = kVgaPalette[static_cast<std::size_t>(pc)];
    // Starts at 16, so the low entries are never chosen; on a tie the lower index stays. Brown
    // (aa,55,00) gets 130 (af,5f,00), at distance 25 + 100 = 125.
    int best = 16, best_distance = std::numeric_limits<int>::max();
    for (int i = 16; i < 256; ++i) {
      const int d = squared_distance(want, rgb_of_256_at(i));
      if (d < best_distance) best = i, best_distance = d;
    }
    nearest[static_cast<std::size_t>(pc)] = best;
  }
  return nearest;
}();

}  // namespace

// The mask keeps the lookup inside the table: 16 reads as 0.
int nearest_256(int pc) { return kNearest256[static_cast<std::size_t>(pc & 15)]; }

ColourStrings vga_256_colours() {
  ColourStrings s;
  for (int pc = 0; pc < 16; ++pc) s.foreground[static_cast<std::size_t>(pc)] = sgr("38;5;", nearest_256(pc));
  for (int pc = 0; pc < 8; ++pc) s.background[static_cast<std::size_t>(pc)] = sgr("48;5;", nearest_256(pc));
  return s;
}

ColourStrings vga_direct_colours() {
  ColourStrings s;
  for (int pc = 0; pc < 16; ++pc)
    s.foreground[static_cast<std::size_t>(pc)] = sgr("38;2;", kVgaPalette[static_cast<std::size_t>(pc)]);
  for (int pc = 0; pc < 8; ++pc)
    s.background[static_cast<std::size_t>(pc)] = sgr("48;2;", kVgaPalette[static_cast<std::size_t>(pc)]);
  return s;
}

}  // namespace console
