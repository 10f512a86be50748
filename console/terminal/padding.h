// How the terminal takes the delays its strings ask for ($<5>, $<2*>, $<100/>):
// as pad bytes at its baud rate, as tputs sends them, never by sleeping. Strings
// are padded once, when they are expanded, so what the renderer compares and
// builds is what it sends, and a string it throws away costs no time.
#pragma once

#include <string>
#include <string_view>

namespace console {

struct Padding {
  long baud = 0;        // 0: no pad bytes at all (no pad character, or no speed)
  char byte = '\0';     // the terminal's pad character
  bool normal = false;  // whether delays that are not mandatory (/) apply
};

// `s` with each delay replaced by the pad bytes it needs. A delay per line (*) is
// multiplied by the lines `affected`; `always` applies every delay (bell, flash).
std::string with_padding(std::string_view s, const Padding& padding, int affected = 1, bool always = false);

}  // namespace console
