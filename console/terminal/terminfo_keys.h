// The key strings of the terminal's description, for the key decoder.
#pragma once

#include <optional>
#include <string>

#include "console/terminal/keys.h"
#include "console/terminal/terminfo_file.h"

namespace console {

struct ExtendedCaps;

// From the description ncurses has loaded for the current terminal: its key strings
// and what its Backspace sends. The extended key names (kLFT5 and the like) come from
// `extended` where ncurses has not read them itself.
KeyContext load_key_context(const terminfo_file::Description* extended = nullptr);

// The same for the loaded description of `term`, its extended key names read from its
// file (ncurses reads a damaged extended part past its end, so it is loaded without).
// A file that is not the one loaded, or is damaged, gives only the standard names.
// Null, with `error` set, when the file could not be opened or read (EMFILE...).
// The other extended capabilities the program uses go into `extended`, all empty
// where the file gives none.
std::optional<KeyContext> read_key_context(const std::string& term, std::string& error,
                                           ExtendedCaps* extended = nullptr);

}  // namespace console
