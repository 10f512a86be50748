/*
 * Turns the current terminfo description into strings and functions for driving the terminal.
 * Lookups go through small helpers that fold ncurses' failure values into empty strings, so later
 * code only tests for emptiness. Strings without parameters are looked up and expanded at once,
 * while those that take numbers are kept as formats and filled in when a caller supplies them.
 * probe_terminal loads a description by name; load_caps loads nothing and reads whichever one is
 * current.
 */
#include "console/terminfo.h"

#include <curses.h>
#include <term.h>

namespace console {

namespace {

const char* raw_capability(const char* name) {
  // tigetstr is declared taking a plain char* in older headers.
  const char* s = tigetstr(const_cast<char*>(name));
  // tigetstr returns null for an absent string and -1 for a name that is no string capability;
  // both count as missing.
  if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return nullptr;
  return s;
}

// Returns a copy, because the pointer from tigetstr belongs to the loaded description.
std::string capability(const char* name) {
  const char* s = raw_capability(name);
  return s ? s : "";
}

// tputs passes its callback nothing but the byte, so the destination has to sit outside; it is set
// only during expand, which therefore must not run on two threads at once.
std::string* expand_target = nullptr;

int put_byte(int c) {
  expand_target->push_back(static_cast<char>(c));
  return c;
}

// The bytes to send for a string of the description, its padding worked out.
std::string expand(const char* s) {
  std::string out;
  if (s == nullptr) return out;
  expand_target = &out;
  tputs(s, 1, put_byte);
  expand_target = nullptr;
  return out;
}

// A string of the description as it is sent, empty when the terminal has none.
std::string ready(const char* name) { return expand(raw_capability(name)); }

// An absent format stays empty instead of reaching tiparm; expand copies the result before another
// tiparm call can overwrite it.
std::string with_parameters(const std::string& format, int a, int b = 0) {
  return format.empty() ? std::string() : expand(tiparm(format.c_str(), a, b));
}

// tigetflag gives -1 for a name that is no flag, hence the comparison with 0.
bool flag(const char* name) { return tigetflag(const_cast<char*>(name)) > 0; }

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
    // A status of -1 means the database itself was not found; other failures are blamed on the
    // name.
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

TerminalCaps load_caps(const std::array<std::string, 256>& glyphs) {
  TerminalCaps caps;
  caps.glyphs = glyphs;
  const int colours = tigetnum(const_cast<char*>("colors"));
  const std::string setaf = capability("setaf"), setab = capability("setab");
  const std::string setf = capability("setf"), setb = capability("setb");
  // setaf counts colours the ANSI way; the older setf the PC way.
  const bool ansi = !setaf.empty() && !setab.empty();
  const bool pc = !ansi && !setf.empty() && !setb.empty();
  // A missing count is negative and fails this test too. With 256 colours, 16 foregrounds and 8
  // backgrounds are filled; with 8, foreground entries 8 to 15 are left untouched.
  if (colours >= 8 && (ansi || pc)) {
    caps.colours = colours >= 16 ? TerminalCaps::Colours::Sixteen : TerminalCaps::Colours::Eight;
    const int reach = colours >= 16 ? 16 : 8;
    for (int i = 0; i < reach; ++i)
      caps.foreground[i] = ansi ? with_parameters(setaf, ansi_colour(i)) : with_parameters(setf, i);
    for (int i = 0; i < 8; ++i)
      caps.background[i] = ansi ? with_parameters(setab, ansi_colour(i)) : with_parameters(setb, i);
  } else {
    caps.colours = TerminalCaps::Colours::None;
  }
  caps.reset = ready("sgr0");
  caps.bold = ready("bold");
  caps.blink = ready("blink");
  caps.reverse = ready("rev");
  caps.hide_cursor = ready("civis");
  caps.show_cursor = ready("cnorm");
  caps.erase_all = ready("clear");
  caps.clear_to_line_end = ready("el");
  caps.alert = ready("bel");
  if (caps.alert.empty()) caps.alert = ready("flash");
  caps.erase_uses_background = flag("bce");
  caps.last_cell_scrolls = flag("am") && !flag("xenl");
  caps.margins_off = ready("rmam");
  caps.margins_on = ready("smam");
  // Margins that could not be turned on again are never turned off.
  if (caps.margins_on.empty()) caps.margins_off.clear();
  caps.insert_blank = ready("ich1");
  if (caps.insert_blank.empty()) caps.insert_blank = with_parameters(capability("ich"), 1);
  caps.insert_on = ready("smir");
  caps.insert_off = ready("rmir");
  // Insert mode needs both ends: one string alone could not enter it or could not leave it.
  if (caps.insert_on.empty() || caps.insert_off.empty()) caps.insert_on.clear(), caps.insert_off.clear();
  const std::string cup = capability("cup"), ech = capability("ech"), cuf = capability("cuf");
  // Callers count from 1 with the column first, cup from 0 with the row first: move_to(5, 3)
  // passes 2, 4. The format is captured by value and outlives this call.
  caps.move_to = [cup](int column, int row) { return with_parameters(cup, row - 1, column - 1); };
  // Left unset when the terminal lacks the string.
  if (!ech.empty()) caps.erase_characters = [ech](int count) { return with_parameters(ech, count); };
  if (!cuf.empty()) caps.move_right = [cuf](int count) { return with_parameters(cuf, count); };
  caps.step_left = ready("cub1");
  return caps;
}

}  // namespace console
