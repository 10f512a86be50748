// The font of a Linux virtual console. Where the console's font cannot show the
// characters the screens use (a VGA ROM font, an English console-setup's Lat15),
// a 256-glyph Cyrillic font of the same height is loaded for the run, with ASCII
// where the user's font has it, and the user's font and Unicode map come back on
// every way out. In VGA text mode one font serves every console, so on a switch
// to another console (the kernel's VT_PROCESS release and acquire signals) the
// user's font is put back, and the program's again on the way back.
// Nothing of this happens anywhere but on a virtual console.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace console::vt_font {

// One entry of a console's Unicode map: the character, and the glyph showing it.
struct MapEntry {
  char32_t character;
  std::uint16_t glyph;
};
using UnicodeMap = std::vector<MapEntry>;

// A console font as a PSF file holds it: `count` glyphs of `height` rows, each row
// (width + 7) / 8 bytes, and the Unicode map its table gives.
struct Font {
  int width = 0;
  int height = 0;
  int count = 0;
  std::vector<unsigned char> glyphs;
  UnicodeMap map;
};

// Reads a PSF font (version 1 or 2; the bytes already uncompressed); nothing for
// a file that is not one, or is cut short. A sequence of several characters in
// the table names no single character and is left out.
std::optional<Font> parse_psf(std::string_view bytes);
// Reads a PSF file, compressed with gzip or not.
std::optional<Font> read_font_file(const std::string& path);

// The characters the screens show beyond ASCII: the Russian letters, ░, █ and ─.
std::u32string_view screen_characters();
// Whether `map` gives a glyph for every one of `characters`.
bool shows_all(const UnicodeMap& map, std::u32string_view characters);
// Whether `font` may stand in for the user's: 256 glyphs (512 would cost the
// bright colours), cells of the user's size (another height changes the video
// mode of every console), every printable ASCII character on the glyph the user's
// map gives it (so other consoles' Latin text reads the same), and a glyph for
// each of `characters`.
bool fits(const Font& font, int width, int height, const UnicodeMap& user_map, std::u32string_view characters);
// The installed fonts to try for cells `height` rows high, best first.
std::vector<std::string> candidate_paths(int height);
// What to tell a user whose console cannot show the texts and for whom no fitting
// font is installed; `package_installed` says whether console-setup's fonts are.
std::string advice(int height, bool package_installed);

// Takes the console whose descriptor is `tty_fd`, if it is a virtual console in
// text mode whose font cannot show the screens: prepares everything give_back()
// needs, loads the program's font and catches the console switches. Called at the
// start, after signals::install (its switch handlers replace two of those), and
// again after a continue; elsewhere it does nothing.
void take(int tty_fd);
// Gives the user's font, Unicode map and switching mode back. Safe inside a
// signal handler and safe to call twice.
void give_back();
// What the user is to be told as the program ends, or nothing.
std::string closing_advice();

}  // namespace console::vt_font
