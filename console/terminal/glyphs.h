// The locale the terminal speaks, and what shows each CP866 byte there.
#pragma once

#include <array>
#include <string>

namespace console {

// Takes the user's character set (LC_CTYPE); in the C and POSIX locales, which
// show no box lines or Cyrillic, speaks UTF-8 instead, as nearly every terminal
// today expects.
void choose_locale();

// What shows each CP866 byte in the current locale's encoding. A character the
// locale cannot show gets a stand-in, so no cell is left blank.
std::array<std::string, 256> prepare_glyphs();

}  // namespace console
