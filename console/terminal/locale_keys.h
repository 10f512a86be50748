// Typed characters in the locale's own encoding, for a terminal that speaks it.
#pragma once

#include "console/terminal/keys.h"

namespace console {

// The decoder of typed characters for the current locale (LC_CTYPE): empty under
// UTF-8, which the key decoder reads by itself; otherwise the C library's own.
CharacterDecoder locale_characters();

}  // namespace console
