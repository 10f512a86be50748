// The terminal as the program holds it: one object takes it over and gives it
// back. What the program changes on the terminal, and what gives each back:
//
//   the tty's modes     raw, every key as typed (Tty)       the user's own, as noted at the start
//   screen and keypad   smcup, smkx                          rmkx, rmcup (or a clear)
//   the keyboard        keyboard_modes::kOn                  keyboard_modes::kOff
//                       kitty's mode pushed, where it        popped, before the screen is left
//                       answered its question
//   the cursor          hidden or the PC's underline (Ss)    cnorm, the terminal's own shape (Se)
//   the colours         the program's                        sgr0
//   a virtual console's a Cyrillic one where its own cannot  the user's font, Unicode map and
//   font                show the texts (vt_font::take)       switching (vt_font::give_back)
//
// The giving back is prepared here at the start, and the signal path, which runs
// no destructor, sends those same bytes (signals::restore); so does a stop, and
// the exit hook that signals installs for a path that never returns here.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "console/terminal/terminfo.h"
#include "console/terminal/tty.h"

namespace console {

class TerminalSession {
 public:
  // Takes over the terminal of `tty`, whose description is loaded and checked as
  // `strings` say: once it is in the foreground, the signals caught, the giving
  // back prepared, the modes set. On failure error() says why, and the destructor
  // leaves the terminal as it was.
  TerminalSession(std::unique_ptr<Tty> tty, TerminalStrings strings);
  // Gives everything back and unloads the description; safe after a failure.
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  const std::string& error() const { return error_; }
  Tty& tty() const { return *tty_; }
  const TerminalStrings& strings() const { return strings_; }

  // What is sent before the first picture: the program's screen and keyboard, and
  // the questions whose answers come between keys (more colours only if asked).
  std::string start_bytes(bool ask_colours) const;
  // Once the terminal answered that it speaks the kitty protocol: what pushes its
  // mode; from now on the giving back pops it.
  std::string_view push_kitty();
  bool kitty() const { return kitty_; }
  // Continued after a stop: false when the terminal can never be the program's
  // again (an orphaned background); else the modes are set again, and
  // resume_bytes() is what to send before the next picture.
  bool resume();
  std::string resume_bytes() const;

 private:
  std::unique_ptr<Tty> tty_;
  TerminalStrings strings_;
  bool taken_ = false;  // the signals caught: the destructor gives back
  bool kitty_ = false;
  std::string error_;
};

// Said when the terminal can never be the program's: `how` is started or continued.
std::string orphaned(const char* how);

}  // namespace console
