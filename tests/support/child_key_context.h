// The program's first way of reading the extended key names, kept to compare the
// file reader with: ncurses loads the description with its extended part in a
// child process, which a damaged file may crash, and sends the key context back.
#pragma once

#include <string>

#include "console/terminal/keys.h"

namespace child_key_context {

// The key context of `term` as ncurses reads it with extended names; when the child
// fails or takes longer than a second, the standard names of the description loaded
// in this process.
console::KeyContext read(const std::string& term, int fd);

}  // namespace child_key_context
