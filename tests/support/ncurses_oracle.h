// ncurses' own reading of terminal descriptions, which the program's reader is held
// to: the description setupterm loads, with extended names on as tput and infocmp
// have them, written out in a form the program's reading is written out in too.
#pragma once

#include <string>

#include "console/terminal/capabilities.h"
#include "console/terminal/terminfo_file.h"

namespace ncurses_oracle {

// Loads `term` as ncurses' current terminal, for no terminal (no size from a tty,
// none from LINES and COLUMNS, which must be unset). False when ncurses keeps
// nothing loaded; one it refuses (generic, hard-copy) but keeps counts as loaded.
bool load(const std::string& term);
void unload();

// The loaded description, each capability on a line: the names, the standard ones
// set by their place, the extended ones by name in their order.
std::string written();
// The program's reading of a description in the same form, lines and columns as
// setupterm leaves them for no terminal (the description's, else 24 by 80).
std::string written(const console::terminfo_file::Description& description);

// The loaded description looked up through ncurses' own tigetflag, tigetnum, tigetstr.
class Capabilities final : public console::Capabilities {
 public:
  bool flag(std::string_view name) const override;
  int number(std::string_view name) const override;
  const char* string(std::string_view name) const override;
};

// The standard names as ncurses numbers them: null past the last.
const char* standard_name(console::standard_names::Kind kind, int index);

}  // namespace ncurses_oracle
