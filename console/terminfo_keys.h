// The key strings of the terminal's description, for the key decoder.
#pragma once

#include "console/keys.h"

namespace console {

// From the description ncurses has loaded for the current terminal: its key strings
// (the extended ones, such as kLFT5, too) and what its Backspace sends.
KeyContext load_key_context();

}  // namespace console
