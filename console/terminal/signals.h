// Signals for the terminal backend: the one way the terminal is given back on
// every way out, and the pipe through which resize, stop and continue arrive.
#pragma once

#include <termios.h>

#include <string>

namespace console::signals {

// Keeps what gives the terminal back (the user's modes, then `leave_bytes`) and
// catches every signal that ends or stops the program. Returns false with errno
// set on failure.
// `kitty_leave_bytes` are the leave bytes once the terminal's kitty keyboard mode has
// been pushed (see use_kitty_leave).
bool install(int tty_fd, const termios& user_modes, std::string leave_bytes, std::string kitty_leave_bytes);
// Which of the two leave strings restore() sends; safe to call at any time.
void use_kitty_leave(bool kitty);
// From now on the terminal is the program's, and restore() has work to do.
void arm();
// Gives the terminal back: the user's modes first (that needs no output), then the
// leave bytes, given at most about a second when the terminal takes no output.
// Safe inside a signal handler and safe to call twice; other signals wait until it
// is done.
void restore();
// Gives the terminal back and ends the process by `sig`, as its default action does.
// Safe inside a signal handler.
[[noreturn]] void end_by(int sig);
// Gives the terminal back and stops the process as SIGTSTP would; returns once it
// is continued (modes and screen still to set, and arm() to call).
void stop();
// Gives the terminal back, says `line` on standard error and exits with status 1:
// for a fault the program cannot run on after. Not for a signal handler.
[[noreturn]] void end_with_error(const std::string& line);
// Removes the handlers and closes the pipe; the terminal must be restored first.
void uninstall();

// The pipe's read end: readable when a caught signal waits.
int pipe_fd();
// The next caught signal (SIGWINCH, SIGTSTP or SIGCONT), or 0 when none waits.
// SIGTSTP is caught only where it was not ignored at the start.
int next_signal();

}  // namespace console::signals
