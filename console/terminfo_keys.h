// The key strings of the terminal's description, for the key decoder.
#pragma once

#include <string>

#include "console/keys.h"
#include "console/terminfo.h"

namespace console {

// From the description ncurses has loaded for the current terminal: its key strings
// (the extended ones, such as kLFT5, too) and what its Backspace sends.
KeyContext load_key_context();

// The same for the description of `term`, its extended key names (kLFT5 and the
// like) included. ncurses reads a damaged extended part of a description past its
// end, so they are read in a child process, which a broken file may crash; then,
// or when the child takes longer than a second, only the loaded description's
// standard names are used. The child reads the other extended capabilities the
// program uses into `extended` too.
KeyContext read_key_context(const std::string& term, int fd, ExtendedCaps* extended = nullptr);

}  // namespace console
