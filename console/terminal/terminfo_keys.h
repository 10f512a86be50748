// The key strings of the terminal's description, for the key decoder.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "console/terminal/capabilities.h"
#include "console/terminal/keys.h"

namespace console {

struct ExtendedCaps;

// The key strings of a description, and what its Backspace sends.
KeyContext load_key_context(const Capabilities& description);
// The same of the loaded description (probe_terminal's); empty when none is loaded.
KeyContext load_key_context();

// The key strings alone of the loaded description, as load_key_context makes
// them; none when none is loaded.
std::vector<KeyString> load_key_strings();

// The key context of the description probe_terminal loaded for `term`, and into
// `extended` the other extended capabilities the program uses. Null, with `error`
// set, when none is loaded. Without `with_strings` its key strings are left for
// load_key_strings.
std::optional<KeyContext> read_key_context(const std::string& term, std::string& error,
                                           ExtendedCaps* extended = nullptr, bool with_strings = true);

}  // namespace console
