#include "console/terminal/session.h"

#include <cerrno>
#include <cstring>

#include "console/terminal/keyboard_modes.h"
#include "console/terminal/signals.h"
#include "console/terminal/vt_font.h"

namespace console {

std::string orphaned(const char* how) {
  return std::string(how) +
         " in the background of a process group that no shell will bring to the foreground; "
         "start it in the foreground";
}

TerminalSession::TerminalSession(std::unique_ptr<Tty> tty, TerminalStrings strings)
    : tty_(std::move(tty)), strings_(std::move(strings)) {
  // A background job must not paint over the shell that owns the terminal.
  if (!tty_->wait_for_foreground(-1)) {
    error_ = orphaned("started");
    return;
  }
  const std::string leave = std::string(keyboard_modes::kOff) + strings_.leave;
  if (!signals::install(tty_->fd(), tty_->user_modes(), leave, std::string(keyboard_modes::kKittyPop) + leave)) {
    error_ = std::string("cannot take over the terminal: ") + std::strerror(errno);
    return;
  }
  taken_ = true;
  signals::arm();
  // The terminal may have gone since it was opened: then nothing of it is kept.
  if (!tty_->enter_program_modes()) error_ = std::string("the terminal went away (") + std::strerror(errno) + ")";
  if (error_.empty()) vt_font::take(tty_->fd());  // a virtual console's font: given back by signals::restore
}

TerminalSession::~TerminalSession() {
  if (taken_) {
    signals::restore();
    signals::uninstall();
  }
  unload_terminal();
}

std::string TerminalSession::start_bytes(bool ask_colours) const {
  using namespace keyboard_modes;
  std::string bytes = strings_.enter;
  bytes += kOn;
  bytes += kAskKitty;
  if (ask_colours) bytes += kAskColours;
  bytes += kAskAttributes;
  return bytes;
}

std::string_view TerminalSession::push_kitty() {
  kitty_ = true;
  signals::use_kitty_leave(true);
  return keyboard_modes::kKittyPush;
}

bool TerminalSession::resume() {
  // Continued, perhaps in the background, perhaps with the shell's modes set
  // meanwhile: nothing is painted until the terminal is the program's again.
  if (!tty_->wait_for_foreground(signals::pipe_fd())) return false;
  signals::arm();
  tty_->enter_program_modes();
  vt_font::take(tty_->fd());
  return true;
}

std::string TerminalSession::resume_bytes() const {
  std::string bytes = strings_.enter;
  bytes += keyboard_modes::kOn;
  if (kitty_) bytes += keyboard_modes::kKittyPush;
  return bytes;
}

}  // namespace console
