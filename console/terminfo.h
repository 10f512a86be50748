// What the terminal description says, looked up before anything is sent to the terminal.
#pragma once

#include <array>
#include <string>

#include "console/renderer.h"

namespace console {

struct TerminalStrings {
  std::string enter;  // back into the program's screen after a stop
  std::string leave;  // the user's screen, normal colours and a visible cursor
};

// Checks that `term` names a terminal that can move the cursor, for the terminal on
// `fd`. Prints nothing. On failure returns false and sets `error` to one line.
bool probe_terminal(int fd, const std::string& term, TerminalStrings& strings, std::string& error);

// What the renderer needs, from the description ncurses has loaded for the current
// terminal; `glyphs` are the bytes that show each CP866 byte there.
TerminalCaps load_caps(const std::array<std::string, 256>& glyphs);

}  // namespace console
