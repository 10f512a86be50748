// Console font files of any kind, read as the program reads the fonts it may load
// on a Linux virtual console: nothing crashes, and a font it takes is whole.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "console/terminal/vt_font.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto font = console::vt_font::parse_psf(bytes);
  if (!font) return 0;
  const std::size_t glyph = static_cast<std::size_t>(font->width + 7) / 8 * static_cast<std::size_t>(font->height);
  if (font->count < 1 || font->count > 512 || font->width < 1 || font->width > 32 || font->height < 1 ||
      font->height > 32 || font->glyphs.size() != glyph * static_cast<std::size_t>(font->count))
    std::abort();
  for (const auto& entry : font->map)
    if (entry.glyph >= font->count || entry.character > 0x10FFFF) std::abort();
  // What the program asks of a font it may load.
  console::vt_font::fits(*font, 8, 16, font->map, console::vt_font::screen_characters());
  return 0;
}
