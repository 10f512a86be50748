// The PC's colours as the VGA text mode shows them, and the colour strings that
// show them on terminals of 256 colours or of direct colour.
#pragma once

#include <array>
#include <string>

namespace console {

struct Rgb {
  int r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

// The sixteen colours of the VGA text palette, by PC colour (IRGB); 6 is brown,
// not dark yellow.
inline constexpr std::array<Rgb, 16> kVgaPalette = {{
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xaa}, {0x00, 0xaa, 0x00}, {0x00, 0xaa, 0xaa},
    {0xaa, 0x00, 0x00}, {0xaa, 0x00, 0xaa}, {0xaa, 0x55, 0x00}, {0xaa, 0xaa, 0xaa},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xff}, {0x55, 0xff, 0x55}, {0x55, 0xff, 0xff},
    {0xff, 0x55, 0x55}, {0xff, 0x55, 0xff}, {0xff, 0xff, 0x55}, {0xff, 0xff, 0xff},
}};

// The colour of an entry of xterm's 256-colour table: 0-15 as VGA shows them, then
// the 6x6x6 cube and the 24 grays.
Rgb rgb_of_256(int index);

// The entry of 16-255 nearest to a PC colour; 0-15 are the user's palette, whose
// colours nobody knows. The cube has 0x5f for 0x55 and 0xaf for 0xaa, 10 and 5 off
// of 255; the grays are nearer for the two grays (0x58 and 0xa8, 3 and 2 off).
int nearest_256(int pc);

// The colour strings of the PC's colours on one kind of terminal: sixteen
// foregrounds and eight backgrounds, by PC colour.
struct ColourStrings {
  std::array<std::string, 16> foreground;
  std::array<std::string, 8> background;
};

// "\e[38;5;Nm" and "\e[48;5;Nm" with the nearest entries of 16-255.
ColourStrings vga_256_colours();
// "\e[38;2;r;g;bm" and "\e[48;2;r;g;bm" with the VGA values themselves.
ColourStrings vga_direct_colours();

}  // namespace console
