#include "tests/descriptions.h"

#include <curses.h>
#include <term.h>

namespace descriptions {

Loaded::Loaded(const char* term) {
  int status = 0;
  use_extended_names(TRUE);  // the program's probe leaves them off
  // With a status to fill in, setupterm reports instead of printing and exiting.
  ok_ = setupterm(term, 2, &status) == OK;
}

Loaded::~Loaded() {
  if (ok_) del_curterm(cur_term);
}

}  // namespace descriptions
