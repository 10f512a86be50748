// The locale the terminal speaks: what shows each CP866 byte there, and what the
// bytes of a typed key mean.
#pragma once

#include <array>
#include <string>

#include "console/keys.h"

namespace console {

// Takes the user's locale; in the C and POSIX locales, which show no box lines or
// Cyrillic, speaks UTF-8 instead, as nearly every terminal today expects.
void choose_locale();

struct Glyphs {
  std::array<std::string, 256> bytes;  // by CP866 byte, in the locale's encoding
  bool single_byte = false;            // typed bytes of the high half are characters of high_half
  HighHalf high_half{};
};

// For the current locale. A character it cannot show gets a stand-in, so no cell
// is left blank.
Glyphs prepare_glyphs();

}  // namespace console
