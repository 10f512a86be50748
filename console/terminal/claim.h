// One instance per terminal: a lock held on the terminal's own device, so that a
// second instance does not take the first one's modes for the user's. No file is
// made for it, and the lock ends with the process, however it ends.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

namespace console {

// Whether `fdinfo`, the text of a /proc/PID/fdinfo/FD file, lists a lock on the
// inode `inode` of the file system `device` (a stat's st_dev and st_ino).
bool fdinfo_lists_lock(std::string_view fdinfo, dev_t device, ino_t inode);

class TerminalClaim {
 public:
  TerminalClaim() = default;
  ~TerminalClaim();
  TerminalClaim(const TerminalClaim&) = delete;
  TerminalClaim& operator=(const TerminalClaim&) = delete;

  // Claims the terminal open on `tty_fd` for this process. False, with `error`
  // naming the holder, when another instance holds it. True otherwise; where no
  // lock could be taken at all, taken() then says so and the caller decides.
  bool claim(int tty_fd, std::string& error);
  bool taken() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
  // Opened here, so closed here; else a standard descriptor the process was given.
  bool own_ = false;
};

}  // namespace console
