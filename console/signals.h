// Signals for the terminal backend: the one way the terminal is given back on
// every way out, and the pipe through which resize, stop and continue arrive.
#pragma once

#include <string_view>

namespace console::signals {

// Saves the terminal's modes, keeps the bytes that give it back, and catches the
// signals that end or stop the program. Returns false with errno set on failure.
bool install(int tty_fd, std::string_view restore_bytes);
// From now on the terminal is the program's, and restore() has work to do.
void arm();
// Gives the terminal back: the prepared bytes, then the saved modes. Safe inside a
// signal handler and safe to call twice.
void restore();
// Gives the terminal back and stops the process as SIGTSTP would; returns once it
// is continued, with the terminal the program's again (modes and screen still to set).
void stop();
// Removes the handlers and closes the pipe; the terminal must be restored first.
void uninstall();

// The pipe's read end: readable when a caught signal waits.
int pipe_fd();
// The next caught signal (SIGWINCH, SIGTSTP or SIGCONT), or 0 when none waits.
int next_signal();

}  // namespace console::signals
