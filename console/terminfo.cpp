#include "console/terminfo.h"

#include <curses.h>
#include <term.h>

namespace console {

namespace {

std::string capability(const char* name) {
  const char* s = tigetstr(name);
  if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return {};
  return s;
}

}  // namespace

bool probe_terminal(int fd, const std::string& term, TerminalStrings& strings, std::string& error) {
  const std::string needed = "needs a terminal that can move the cursor (such as xterm-256color)";
  if (term.empty()) {
    error = "TERM is not set; " + needed;
    return false;
  }
  int status = 0;
  // With a status to fill in, setupterm reports instead of printing.
  if (setupterm(term.c_str(), fd, &status) != OK) {
    error = status == -1 ? "no terminal descriptions found (terminfo); " + needed
                         : "unknown terminal type TERM=" + term + "; " + needed;
    return false;
  }
  const bool moves = !capability("cup").empty();
  strings.enter = capability("smcup");
  const std::string leave_screen = capability("rmcup");
  // Without a second screen, a cleared one is better than the program's last picture.
  strings.leave = capability("sgr0") + capability("cnorm") +
                  (leave_screen.empty() ? capability("clear") : leave_screen);
  del_curterm(cur_term);
  if (!moves) {
    error = "TERM=" + term + " cannot move the cursor; " + needed;
    return false;
  }
  return true;
}

}  // namespace console
