/*
 * Checks how console fonts are parsed, judged and chosen, without touching a console. Small PSF1
 * and PSF2 images are built byte by byte, so that each expected glyph byte and map entry can be
 * worked out by hand, and damaged copies of them must be refused. The rules for a usable font are
 * tried on made-up maps: one starting map, the same map with the needed characters added, and
 * variants with one thing wrong. Files are read from the temporary directory and, where they are
 * installed, from the system's console fonts.
 */
#include "console/terminal/vt_font.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "console/utf8.h"

namespace {

using console::vt_font::Font;
using console::vt_font::UnicodeMap;
namespace vt = console::vt_font;

// Low byte first, as PSF headers and PSF1 tables store numbers: 0x0416 becomes 16 04. Building
// from a list of characters keeps zero bytes, which a C string literal would end at.
std::string le16(unsigned v) { return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }
std::string le32(unsigned v) { return le16(v & 0xFFFF) + le16(v >> 16); }

// 256 glyphs of two rows, glyph i drawn as rows i and ~i; each glyph's table
// entry names glyph i's characters, with a sequence after 0xFFFE to be left out.
std::string psf1(bool with_table) {
  // The header is four bytes: two of magic, the mode (0x02 announces a table) and the bytes per
  // glyph. The glyphs therefore start at offset 4 and fill 512 bytes.
  std::string f = "\x36\x04";
  f += static_cast<char>(with_table ? 0x02 : 0x00);
  f += '\x02';
  for (int i = 0; i < 256; ++i) f += {static_cast<char>(i), static_cast<char>(~i)};
  if (!with_table) return f;
  for (int i = 0; i < 256; ++i) {
    if (i == 0xC6) f += le16(0x0416) + le16(0xFFFE) + le16(0x0416) + le16(0x0301);  // Ж, and Ж́
    else if (i >= 0x20 && i < 0x7F) f += le16(static_cast<unsigned>(i));
    // Every glyph's entry ends with 0xFFFF, even one that names no character; the parser finds
    // which glyph an entry belongs to only by counting these.
    f += le16(0xFFFF);
  }
  return f;
}

// 3 glyphs 9 wide and 2 high (two bytes a row), with a UTF-8 table.
std::string psf2() {
  // After the magic come version, header size 32, flags (1: has a table), glyph count 3, bytes per
  // glyph 4, height 2 and width 9, at offsets 4 to 28. The refusal cases patch these by offset, so
  // the order matters.
  std::string f = "\x72\xb5\x4a\x86" + le32(0) + le32(32) + le32(1) + le32(3) + le32(4) + le32(2) + le32(9);
  for (int i = 0; i < 12; ++i) f += static_cast<char>(0x10 + i);
  // In this table 0xFF ends a glyph's entry and 0xFE starts a sequence, so glyph 0 has A, glyph 1
  // the two shades and glyph 2 nothing. The literal "\xFE" "e" is split because e is a hex digit
  // and would be taken into the escape.
  f += "A\xFF" + console::to_utf8(U'░') + console::to_utf8(U'▒') + "\xFE" "e" + console::to_utf8(U'\u0301') +
       "\xFF\xFF";
  return f;
}

TEST(VtFont, ReadsPsf1GlyphsAndTable) {
  const std::optional<Font> font = vt::parse_psf(psf1(true));
  ASSERT_TRUE(font);
  EXPECT_EQ(font->width, 8);
  EXPECT_EQ(font->height, 2);
  EXPECT_EQ(font->count, 256);
  ASSERT_EQ(font->glyphs.size(), 512u);
  // Glyph i starts at byte 2 * i, one byte a row: 0xC6 and then its complement 0x39.
  EXPECT_EQ(font->glyphs[2 * 0xC6], 0xC6);
  EXPECT_EQ(font->glyphs[2 * 0xC6 + 1], static_cast<unsigned char>(~0xC6));
  // ASCII on its own glyphs, Ж on 0xC6, and nothing of the sequence.
  ASSERT_EQ(font->map.size(), 95u + 1u);
  EXPECT_EQ(font->map.back().character, U'Ж');
  EXPECT_EQ(font->map.back().glyph, 0xC6);
  EXPECT_EQ(font->map.front().character, U' ');
  EXPECT_EQ(font->map.front().glyph, 0x20);
}

TEST(VtFont, ReadsPsf2GlyphsAndUtf8Table) {
  const std::optional<Font> font = vt::parse_psf(psf2());
  ASSERT_TRUE(font);
  EXPECT_EQ(font->width, 9);
  EXPECT_EQ(font->height, 2);
  EXPECT_EQ(font->count, 3);
  ASSERT_EQ(font->glyphs.size(), 12u);
  // The last of the 12 bytes, 0x10 + 11, shows that both bytes of each 9-pixel row were kept.
  EXPECT_EQ(font->glyphs[11], 0x1B);
  // A, ░ and ▒ only: the e with its accent is a sequence, and the last glyph has no characters.
  ASSERT_EQ(font->map.size(), 3u);
  EXPECT_EQ(font->map[0].character, U'A');
  EXPECT_EQ(font->map[0].glyph, 0);
  EXPECT_EQ(font->map[1].character, U'░');
  EXPECT_EQ(font->map[2].character, U'▒');
  EXPECT_EQ(font->map[2].glyph, 1);
}

TEST(VtFont, RefusesWhatIsNoWholeFont) {
  std::string bad_glyph_size = psf2();
  // Byte 20 is the low byte of the glyph size: 5 contradicts 2 rows of 2 bytes.
  bad_glyph_size[20] = 5;
  std::string too_many = psf2();
  too_many.replace(16, 4, le32(513));
  std::string bad_utf8 = psf2();
  // Past the header, the glyphs, A and 0xFF, this is the first byte of ░; 0xC0 never occurs in
  // valid UTF-8.
  bad_utf8[32 + 12 + 2] = '\xC0';
  const std::string cases[] = {
      "",
      "\x36",
      psf1(true).substr(0, 4 + 511),          // glyphs cut short
      psf1(true).substr(0, psf1(true).size() - 2),  // table cut short
      psf2().substr(0, 31),
      psf2().substr(0, 32 + 11),
      bad_glyph_size,
      too_many,
      bad_utf8,
      "\x72\xb5\x4a\x87" + psf2().substr(4),
  };
  for (const std::string& c : cases) EXPECT_FALSE(vt::parse_psf(c)) << ::testing::PrintToString(c);
}

// What the VGA ROM's font shows with the kernel's own map: ASCII and the PC's
// box characters, no Cyrillic.
UnicodeMap rom_map() {
  UnicodeMap map;
  for (char32_t c = 0x20; c < 0x7F; ++c) map.push_back({c, static_cast<std::uint16_t>(c)});
  map.push_back({U'░', 0xB0});
  map.push_back({U'█', 0xDB});
  map.push_back({U'─', 0xC4});
  return map;
}

// Gives the needed characters glyphs from 0x80 up, clear of ASCII's places. A character the map
// already had, such as ░, then has two entries.
UnicodeMap with_screen_characters(UnicodeMap map) {
  std::uint16_t glyph = 0x80;
  for (char32_t c : vt::screen_characters()) map.push_back({c, glyph++});
  return map;
}

TEST(VtFont, ScreensNeedTheRussianLettersAndTheBlocks) {
  EXPECT_FALSE(vt::shows_all(rom_map(), vt::screen_characters()));
  EXPECT_TRUE(vt::shows_all(with_screen_characters(rom_map()), vt::screen_characters()));
  // А and я are the ends of the main Russian range, U+0410 to U+044F; ё, at U+0451, lies outside
  // it and would be missed by a check of that range alone.
  for (char32_t missing : {U'А', U'я', U'ё', U'░', U'█', U'─'}) {
    UnicodeMap map = with_screen_characters(rom_map());
    // Removes every entry for the character: ░, █ and ─ are also in `rom_map`, and one entry left
    // over would still show them.
    std::erase_if(map, [&](const vt::MapEntry& e) { return e.character == missing; });
    EXPECT_FALSE(vt::shows_all(map, vt::screen_characters())) << static_cast<unsigned>(missing);
  }
}

// The glyph bitmaps stay empty, so the tests using this depend on `fits` judging by the sizes and
// the map alone.
Font font_of(UnicodeMap map, int count = 256, int width = 8, int height = 16) {
  Font f;
  f.width = width;
  f.height = height;
  f.count = count;
  f.map = std::move(map);
  return f;
}

TEST(VtFont, FitsOnlyA256GlyphFontOfTheSameCellWithAsciiInPlace) {
  const UnicodeMap good = with_screen_characters(rom_map());
  // Moves a from glyph 0x61, where `rom_map` has it, to 0x05: the font still shows the letter, but
  // not in the same place.
  UnicodeMap ascii_moved = good;
  for (vt::MapEntry& e : ascii_moved)
    if (e.character == U'a') e.glyph = 0x05;
  UnicodeMap no_block = good;
  std::erase_if(no_block, [](const vt::MapEntry& e) { return e.character == U'█'; });
  // ~ is the last printable ASCII character, 0x7E, so a check that stops one short would let this
  // map through.
  UnicodeMap no_tilde = good;
  std::erase_if(no_tilde, [](const vt::MapEntry& e) { return e.character == U'~'; });
  struct Case {
    const char* what;
    Font font;
    bool fits;
  } cases[] = {
      {"fits", font_of(good), true},
      {"512 glyphs", font_of(good, 512), false},
      {"another height", font_of(good, 256, 8, 14), false},
      {"another width", font_of(good, 256, 9, 16), false},
      {"ASCII elsewhere", font_of(ascii_moved), false},
      {"no █", font_of(no_block), false},
      {"no ~", font_of(no_tilde), false},
  };
  for (const Case& c : cases) EXPECT_EQ(vt::fits(c.font, 8, 16, rom_map(), vt::screen_characters()), c.fits) << c.what;
  // Where the user's map has no ASCII at all, any place of it will do.
  EXPECT_TRUE(vt::fits(font_of(ascii_moved), 8, 16, {}, vt::screen_characters()));
}

// The process number keeps runs at the same time apart. It comes last, so the packed file's name
// does not end in .gz.
std::filesystem::path temporary(const char* name) {
  return std::filesystem::temp_directory_path() / (std::string(name) + "." + std::to_string(::getpid()));
}

TEST(VtFont, ReadsFilesCompressedOrNot) {
  const std::string bytes = psf1(true);
  const auto plain = temporary("vt_font_plain.psf"), packed = temporary("vt_font_packed.psf.gz");
  gzFile out = gzopen(packed.c_str(), "wb");
  ASSERT_TRUE(out);
  ASSERT_EQ(gzwrite(out, bytes.data(), static_cast<unsigned>(bytes.size())), static_cast<int>(bytes.size()));
  // Closing writes out what zlib still buffers and the gzip trailer, so it has to come before the
  // file is read back.
  gzclose(out);
  out = gzopen(plain.c_str(), "wbT");  // T: written as it is
  ASSERT_TRUE(out);
  gzwrite(out, bytes.data(), static_cast<unsigned>(bytes.size()));
  gzclose(out);
  for (const auto& path : {plain, packed}) {
    const std::optional<Font> font = vt::read_font_file(path);
    ASSERT_TRUE(font) << path;
    EXPECT_EQ(font->glyphs[2 * 0x41], 0x41);
    // The same 95 ASCII characters and Ж as in the parsing test, whichever way the file was
    // stored.
    EXPECT_EQ(font->map.size(), 96u);
  }
  std::filesystem::remove(plain);
  std::filesystem::remove(packed);
  EXPECT_FALSE(vt::read_font_file(temporary("vt_font_absent")));
}

// The fonts the program loads where console-setup's are installed, as a user has them.
TEST(VtFont, ConsoleSetupsCyrillicFontFitsTheRomFontsPlace) {
  const std::string cyrillic = "/usr/share/consolefonts/CyrSlav-VGA16.psf.gz";
  const std::string latin = "/usr/share/consolefonts/Lat15-VGA16.psf.gz";
  if (::access(cyrillic.c_str(), R_OK) != 0 || ::access(latin.c_str(), R_OK) != 0)
    GTEST_SKIP() << "console-setup-linux's fonts are not installed";
  const std::optional<Font> font = vt::read_font_file(cyrillic), lat15 = vt::read_font_file(latin);
  ASSERT_TRUE(font && lat15);
  EXPECT_TRUE(vt::fits(*font, 8, 16, rom_map(), vt::screen_characters()));
  // The Latin font's map stands in for the user's here: the Cyrillic font must also keep ASCII
  // where that one has it.
  EXPECT_TRUE(vt::fits(*font, 8, 16, lat15->map, vt::screen_characters()));
  EXPECT_FALSE(vt::shows_all(lat15->map, vt::screen_characters()));
  // The same font cannot be a candidate itself, as it lacks some of the needed characters.
  EXPECT_FALSE(vt::fits(*lat15, 8, 16, rom_map(), vt::screen_characters()));
  const std::vector<std::string> paths = vt::candidate_paths(16);
  ASSERT_FALSE(paths.empty());
  EXPECT_EQ(paths.front(), cyrillic);
}

TEST(VtFont, AdviceNamesThePackageOrTheCommand) {
  // The flag chooses the advice: false leads to the package to install, true to the `setfont`
  // command and the font height in use.
  EXPECT_NE(vt::advice(16, false).find("apt-get install console-setup-linux"), std::string::npos);
  const std::string installed = vt::advice(12, true);
  EXPECT_NE(installed.find("12 lines"), std::string::npos);
  EXPECT_NE(installed.find("setfont CyrSlav-VGA16"), std::string::npos);
}

}  // namespace
