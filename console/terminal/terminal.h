// The real terminal, through ncursesw on the controlling terminal.
#pragma once

#include <memory>
#include <string>

#include "console/backend.h"

namespace console {

class TerminalBackend;

// Opens the controlling terminal. On failure returns null and sets `error` to one
// line saying what is needed; the terminal is then left untouched.
std::unique_ptr<Backend> open_terminal(std::string& error);

}  // namespace console
