// The controlling terminal's descriptor and its modes.
#pragma once

#include <termios.h>

#include <cstddef>
#include <string>

#include "console/terminal/claim.h"

namespace console {

// Opens /dev/null on any of descriptors 0 to 2 that is closed, so that nothing
// opened later lands there and is taken for a standard stream.
void open_missing_standard_descriptors();

// The controlling terminal, opened for the program alone. Its modes are given back
// by the signals' restore, which runs on every way out.
class Tty {
 public:
  Tty() = default;
  ~Tty();
  Tty(const Tty&) = delete;
  Tty& operator=(const Tty&) = delete;

  // Opens /dev/tty, claims it and notes its modes; false with `error` set on
  // failure, the modes untouched. Where it cannot be claimed, raw modes are taken
  // for another instance's and it is refused too.
  bool open(std::string& error);
  int fd() const { return fd_; }
  const termios& user_modes() const { return user_modes_; }

  // Raw modes: every key, Ctrl-C, Ctrl-Z, Ctrl-S and Ctrl-Q too, reaches the program
  // as it is typed, with no echo and no translation.
  // False with errno set when the terminal takes them not.
  bool enter_program_modes() const;
  // Pre: in the program's modes. How many of the bytes waiting to be read were
  // cooked by the user's modes, where those turned Enter into LF (ICRNL without
  // INLCR or IGNCR); else 0.
  std::size_t cooked_type_ahead() const;

  // Rows and columns: the terminal's own report, else LINES and COLUMNS, else
  // `fallback_rows` and `fallback_columns` (the description's).
  void size(int& rows, int& columns, int fallback_rows, int fallback_columns) const;

  // Whether the program's process group owns the terminal.
  bool in_foreground() const;
  // Returns true once the program owns the terminal: stops as a background job
  // does when it reads the terminal, or, where that stop is ignored, sleeps until
  // the shell continues the program. `signal_fd` (or -1) wakes the sleep early;
  // what waits in it is taken. False in the background of an orphaned process
  // group, which no shell will bring to the foreground and the system does not stop.
  bool wait_for_foreground(int signal_fd) const;

 private:
  int fd_ = -1;
  TerminalClaim claim_;
  termios user_modes_{};
};

}  // namespace console
