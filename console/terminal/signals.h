// Signals for the terminal backend: the one way the terminal is given back on
// every way out, and the pipe through which resize, stop and continue arrive.
#pragma once

#include <termios.h>

#include <span>
#include <string>

namespace console::signals {

// A step of the take-over that is no bytes for the terminal (a console font, say):
// `take` runs at the start and at each continue, `give` on every way out and at
// each stop, in a signal handler too, so it must be async-signal-safe (and do
// nothing where its take did nothing).
struct Action {
  void (*take)(int tty_fd);
  void (*give)(int tty_fd);
};

// Keeps what gives the terminal back (the user's modes, then `leave_bytes`, then
// each action's give, last first) and catches every signal that ends or stops the
// program. `kitty_leave_bytes` are the leave bytes once the terminal's kitty
// keyboard mode has been pushed (see use_kitty_leave). Returns false with errno set
// on failure.
bool install(int tty_fd, const termios& user_modes, std::string leave_bytes, std::string kitty_leave_bytes,
             std::span<const Action> actions);
// Which of the two leave strings restore() sends; safe to call at any time.
void use_kitty_leave(bool kitty);
// From now on the terminal is the program's, and restore() has work to do.
void arm();

// The questions were sent: until `due_ms` on the monotonic clock their answers are
// the program's, and giving the terminal back waits for the last of them.
void expect_answers(long long due_ms);
// The last answer has come (or no more is awaited).
void answers_taken();
// What the wait on the way out last took: whether the last answer came then, and
// whether the kitty keyboard protocol's answer was among what came.
struct Taken {
  bool closed = false;
  bool kitty = false;
};
Taken taken_on_the_way_out();

// Gives the terminal back: the answers still due taken (unless `at_once`; keys
// that come meanwhile are dropped, and Ctrl-C or another ending signal ends that
// wait), the user's modes (that needs no output), then the leave bytes, given at
// most about a second when the terminal takes no output. Safe inside a signal
// handler and safe to call twice; other signals wait until it is done.
void restore(bool at_once = false);
// Gives the terminal back and ends the process by `sig`, as its default action does;
// after SIGHUP and SIGINT (Ctrl-C) without waiting for answers. Safe inside a signal
// handler.
[[noreturn]] void end_by(int sig);
// Gives the terminal back and stops the process as `sig` (SIGTSTP, or SIGTTIN or
// SIGTTOU sent by another process) would; returns once it is continued (modes and
// screen still to set, and arm() to call).
void stop(int sig);
// Gives the terminal back, says `line` on standard error and exits with status 1:
// for a fault the program cannot run on after. Not for a signal handler.
[[noreturn]] void end_with_error(const std::string& line);
// Puts back the handlers of the signals that would otherwise not stop the
// program, and closes the pipe; the terminal must be restored first. The ending
// signals keep their handlers, which once restored end the process as the default
// action does, so that a normal end costs no call for each of them.
void uninstall();

// The pipe's read end: readable when a caught signal waits.
int pipe_fd();
// The next caught signal (SIGWINCH, SIGCONT, or a stop: SIGTSTP, SIGTTIN or
// SIGTTOU), or 0 when none waits; costs no call when none came. A stop is caught
// only where it was not ignored at the start; SIGTTIN and SIGTTOU only when sent by
// a process: the system's own (a read or write in the background) stop as always.
int next_signal();

}  // namespace console::signals
