#include "console/terminal/tty.h"

#include "console/terminal/process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

namespace console {

namespace {

// A positive number from the environment, or 0.
int env_number(const char* name) {
  const char* text = std::getenv(name);
  if (text == nullptr || *text == '\0') return 0;
  char* end = nullptr;
  const long n = std::strtol(text, &end, 10);
  return *end == '\0' && n > 0 && n < 100000 ? static_cast<int>(n) : 0;
}

// As the terminal's job control sees it: a blocked signal is not sent either.
bool ignored(int sig) {
  struct sigaction current {};
  sigaction(sig, nullptr, &current);
  sigset_t blocked;
  sigemptyset(&blocked);
  ::sigprocmask(SIG_BLOCK, nullptr, &blocked);
  return current.sa_handler == SIG_IGN || sigismember(&blocked, sig) == 1;
}

pid_t parent_of(pid_t pid) {
  // " S PPID ...": the parent follows the state.
  const std::string status = process_status(pid);
  return status.size() > 3 ? static_cast<pid_t>(std::atol(status.c_str() + 3)) : -1;
}

// Whether no shell can bring the program's group to the foreground: no process of
// its session outside the group is found among its ancestors. (Where SIGTTIN is
// ignored the system gives the same EIO either way, so it is looked up.)
bool group_orphaned() {
  const pid_t group = ::getpgrp(), session = ::getsid(0);
  pid_t pid = ::getppid();
  for (int depth = 0; pid > 1 && depth < 64; ++depth) {
    if (::getsid(pid) != session) return true;
    if (::getpgid(pid) != group) return false;
    pid = parent_of(pid);
  }
  return true;
}

}  // namespace

void open_missing_standard_descriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free descriptor is this one, as those below it are open.
    const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) {
      ::dup2(opened, fd);
      ::close(opened);
    }
  }
}

Tty::~Tty() {
  if (fd_ >= 0) ::close(fd_);
}

bool Tty::open(std::string& error) {
  const int fd = ::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    const int cause = errno;
    error = cause == ENXIO ? "needs a terminal to run in (no controlling terminal)"
                           : std::string("cannot open the terminal, /dev/tty: ") + std::strerror(cause);
    return false;
  }
  fd_ = fd;
  if (!claim_.claim(fd, error)) return false;
  if (::tcgetattr(fd, &user_modes_) != 0) {
    const int cause = errno;
    error = cause == EIO ? std::string("the terminal went away (") + std::strerror(cause) + ")"
                         : std::string("cannot read the terminal's modes: ") + std::strerror(cause);
    return false;
  }
  // Unclaimed, raw modes may be another instance's: taken for the user's, they
  // would be what the end gives back, and the terminal would stay raw.
  if (!claim_.taken() && (user_modes_.c_lflag & (ICANON | ECHO)) == 0) {
    error = "the terminal is in raw mode already (-icanon -echo) and no lock could be taken on it to tell "
            "whether another instance runs there; once nothing runs on it, stty sane sets it back";
    return false;
  }
  return true;
}

bool Tty::enter_program_modes() const {
  termios modes = user_modes_;
  modes.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | ISTRIP | ICRNL | INLCR | IGNCR | BRKINT | PARMRK);
  modes.c_lflag &= ~static_cast<tcflag_t>(ISIG | ICANON | ECHO | ECHONL | IEXTEN);
  // Output stays as the user had it: the renderer moves the cursor itself.
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  return ::tcsetattr(fd_, TCSANOW, &modes) == 0;
}

std::size_t Tty::cooked_type_ahead() const {
  const tcflag_t in = user_modes_.c_iflag;
  if ((in & ICRNL) == 0 || (in & (INLCR | IGNCR)) != 0) return 0;
  int queued = 0;
  if (::ioctl(fd_, FIONREAD, &queued) != 0 || queued < 0) return 0;
  return static_cast<std::size_t>(queued);
}

void Tty::size(int& rows, int& columns, int fallback_rows, int fallback_columns) const {
  winsize ws{};
  if (::ioctl(fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    rows = ws.ws_row;
    columns = ws.ws_col;
    return;
  }
  // A pseudo-terminal nobody sized reports 0x0.
  rows = env_number("LINES");
  columns = env_number("COLUMNS");
  if (rows == 0) rows = fallback_rows > 0 ? fallback_rows : 24;
  if (columns == 0) columns = fallback_columns > 0 ? fallback_columns : 80;
}

bool Tty::in_foreground() const {
  const pid_t owner = ::tcgetpgrp(fd_);
  return owner == -1 || owner == ::getpgrp();
}

bool Tty::wait_for_foreground(int signal_fd) const {
  while (!in_foreground()) {
    // A read of nothing meets the terminal's job control and takes no key: a
    // background job is stopped by SIGTTIN, unless it ignores that, or its group
    // is orphaned, when the system discards the stop and the read fails instead.
    char none = 0;
    if (::read(fd_, &none, 0) >= 0 || errno == EINTR) continue;
    if (errno != EIO) return true;  // not a job-control answer: let the reads that follow say
    if (!ignored(SIGTTIN) || group_orphaned()) return false;
    // Nothing wakes a process when it is brought to the foreground but the
    // shell's SIGCONT: look again then, or now and again.
    pollfd fds{signal_fd, POLLIN, 0};
    if (::poll(&fds, signal_fd >= 0 ? 1 : 0, 250) > 0) {
      // Taken here: the caller paints everything anew once in the foreground.
      char drained[64];
      while (::read(signal_fd, drained, sizeof drained) > 0) {
      }
    }
  }
  return true;
}

}  // namespace console
