// The DOS console shown on the controlling terminal: the program draws every
// byte itself, and reads the terminal's description (terminfo) on its own.
#pragma once

#include <memory>
#include <string>

#include "console/backend.h"

namespace console {

// Opens the controlling terminal. On failure returns null and sets `error` to one
// line saying what is needed; the terminal is then left untouched.
std::unique_ptr<Backend> open_terminal(std::string& error);

}  // namespace console
