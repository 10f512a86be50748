// What the terminal description says, looked up before anything is sent to the terminal.
#pragma once

#include <string>

namespace console {

struct TerminalStrings {
  std::string enter;  // back into the program's screen after a stop
  std::string leave;  // the user's screen, normal colours and a visible cursor
};

// Checks that `term` names a terminal that can move the cursor, for the terminal on
// `fd`. Prints nothing. On failure returns false and sets `error` to one line.
bool probe_terminal(int fd, const std::string& term, TerminalStrings& strings, std::string& error);

}  // namespace console
