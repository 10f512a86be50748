// What the terminal description says, looked up before anything is sent to the terminal.
#pragma once

#include <array>
#include <string>

#include "console/renderer.h"

namespace console {

struct TerminalStrings {
  std::string enter;  // the program's screen and keypad, at the start and after a stop
  std::string leave;  // the user's screen and keypad, normal colours and a visible cursor
  int height = 0, width = 0;  // the description's size, for a terminal that reports none
};

// Loads the description of `term` for the terminal on `fd` and checks that it can
// move the cursor. Prints nothing. On failure returns false, with nothing loaded,
// and sets `error` to one line. On success the description stays loaded until
// unload_terminal().
bool probe_terminal(int fd, const std::string& term, TerminalStrings& strings, std::string& error);
void unload_terminal();

// What the renderer needs, from the description ncurses has loaded for the current
// terminal; `glyphs` are the bytes that show each CP866 byte there.
TerminalCaps load_caps(const std::array<std::string, 256>& glyphs);

}  // namespace console
