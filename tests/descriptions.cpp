/*
 * Holds a terminal description for an object's lifetime; the destructor unloads only what the
 * constructor managed to load.
 */
#include "tests/descriptions.h"

#include <string>

#include "console/terminal/terminfo.h"

namespace descriptions {

Loaded::Loaded(const char* term) {
  console::TerminalStrings strings;
  std::string error;
  ok_ = console::probe_terminal(-1, term, strings, error);
}

Loaded::~Loaded() {
  if (ok_) console::unload_terminal();
}

}  // namespace descriptions
