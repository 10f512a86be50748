// The terminal as the program holds it: one object takes it over and gives it
// back. What the program changes on the terminal, and what gives each back, is
// the table in takeover.cpp (take_over_steps), one row a change; besides:
//
//   the tty's modes     raw, every key as typed (Tty)       the user's own, as noted at the start
//   the keyboard        kitty's mode pushed, where it        popped, before the screen is left
//                       answered its question
//   the questions       asked with the first picture         their answers taken, up to a bound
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
#include <vector>

#include "console/terminal/terminfo.h"
#include "console/terminal/tty.h"

namespace console {

// One change the program makes to the terminal, beside what gives it back: `take`
// is sent at the start and after each continue, `give` on every way out and at
// each stop.
struct TakeStep {
  std::string take, give;
};

// Every change, in the order made; given back in the reverse order.
std::vector<TakeStep> take_over_steps(const TerminalStrings& strings);
// What each end of the table sends, in its order.
std::string take_bytes(const std::vector<TakeStep>& steps);
std::string give_bytes(const std::vector<TakeStep>& steps);

class Takeover {
 public:
  // Takes over the terminal of `tty`, whose description is loaded and checked as
  // `strings` say: once it is in the foreground, the signals caught, the giving
  // back prepared, the modes set. Null on failure, with `error` saying why and the
  // terminal as it was.
  static std::unique_ptr<Takeover> take(std::unique_ptr<Tty> tty, TerminalStrings strings,
                                               std::string& error);
  // Gives everything back and unloads the description.
  ~Takeover();
  Takeover(const Takeover&) = delete;
  Takeover& operator=(const Takeover&) = delete;

  Tty& tty() const { return *tty_; }
  const TerminalStrings& strings() const { return strings_; }

  // What is sent before the first picture: the program's screen and keyboard, and
  // the questions whose answers come between keys (more colours only if asked).
  std::string start_bytes(bool ask_colours) const;
  // The start bytes went out: their answers are awaited from now on every way out.
  void questions_sent();
  // The last answer has come; `kitty`: the terminal said it speaks the kitty
  // protocol. Returns what pushes its mode (empty for none); from now on the giving
  // back pops it.
  std::string_view answered(bool kitty);
  bool kitty() const { return kitty_; }
  // Continued after a stop: false when the terminal can never be the program's
  // again (an orphaned background); else the modes are set again, and
  // resume_bytes() is what to send before the next picture.
  bool resume();
  std::string resume_bytes() const;

 private:
  Takeover(std::unique_ptr<Tty> tty, TerminalStrings strings);
  bool take_over(std::string& error);

  std::unique_ptr<Tty> tty_;
  TerminalStrings strings_;
  std::vector<TakeStep> steps_;
  bool taken_ = false;  // the signals caught: the destructor gives back
  bool kitty_ = false;
};

// Said when the terminal can never be the program's: `how` is started or continued.
std::string orphaned(const char* how);

}  // namespace console
