// One instance per terminal: a lock on a file named after the terminal's device,
// so that a second instance does not take the first one's modes for the user's.
#pragma once

#include <string>

namespace console {

class TerminalClaim {
 public:
  TerminalClaim() = default;
  ~TerminalClaim();
  TerminalClaim(const TerminalClaim&) = delete;
  TerminalClaim& operator=(const TerminalClaim&) = delete;

  // Claims the terminal open on `tty_fd` for this process. False, with `error`
  // naming the holder, when another instance holds it. Where no lock file can be
  // kept the terminal is taken unclaimed: the lock guards, it must not forbid.
  bool claim(int tty_fd, std::string& error);

 private:
  int fd_ = -1;  // its lock goes with the process, however it ends
};

}  // namespace console
