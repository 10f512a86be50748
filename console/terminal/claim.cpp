#include "console/terminal/claim.h"

#include "console/terminal/process.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace console {

namespace {

bool is_own_private_directory(const std::string& path) {
  struct stat st {};
  return !path.empty() && path[0] == '/' && ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
         st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}

// The user's runtime directory; where there is none (a CI machine, a su shell), a
// private one under the temporary directory.
std::string lock_directory() {
  const std::string uid = std::to_string(::getuid());
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && is_own_private_directory(runtime)) return runtime;
  if (is_own_private_directory("/run/user/" + uid)) return "/run/user/" + uid;
  const char* tmp = std::getenv("TMPDIR");
  const std::string dir = std::string(tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp") + "/vemolarinta-" + uid;
  ::mkdir(dir.c_str(), 0700);
  return is_own_private_directory(dir) ? dir : std::string();
}

// The terminal's own device: /dev/tty is one inode for every terminal, so a lock
// keyed on it would refuse instances on other terminals.
bool terminal_device(int tty_fd, unsigned long long& device) {
  unsigned int number = 0;
  if (::ioctl(tty_fd, TIOCGDEV, &number) == 0) {
    device = number;
    return true;
  }
  const pid_t session = ::getsid(0);
  for (int fd = 0; fd <= 2; ++fd) {
    const char* name = ::isatty(fd) && ::tcgetsid(fd) == session ? ::ttyname(fd) : nullptr;
    struct stat st {};
    if (name != nullptr && ::stat(name, &st) == 0 && S_ISCHR(st.st_mode)) {
      device = st.st_rdev;
      return true;
    }
  }
  return false;
}

bool is_stopped(pid_t pid) {
  const std::string status = process_status(pid);
  return status.size() > 1 && (status[1] == 'T' || status[1] == 't');
}

std::string in_use_by(pid_t pid) {
  const std::string n = std::to_string(pid);
  std::string line = "the terminal is in use by vemolarinta, process " + n;
  if (is_stopped(pid)) line += ", which is stopped; bring it back with fg (or kill -CONT " + n + ")";
  return line;
}

}  // namespace

TerminalClaim::~TerminalClaim() {
  if (fd_ >= 0) ::close(fd_);
}

bool TerminalClaim::claim(int tty_fd, std::string& error) {
  unsigned long long device = 0;
  if (!terminal_device(tty_fd, device)) return true;
  const std::string dir = lock_directory();
  if (dir.empty()) return true;
  char name[64];
  std::snprintf(name, sizeof name, "/vemolarinta-tty-%llx.lock", device);
  const std::string path = dir + name;
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return true;
  // A record lock: it is not inherited by a child, and it ends with the process.
  for (int attempt = 0; attempt < 3; ++attempt) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (::fcntl(fd, F_SETLK, &lock) == 0) {
      fd_ = fd;
      return true;
    }
    if (errno != EAGAIN && errno != EACCES) break;
    if (::fcntl(fd, F_GETLK, &lock) == 0 && lock.l_type != F_UNLCK) {
      error = in_use_by(lock.l_pid);
      ::close(fd);
      return false;
    }
    // The holder ended in between: try again.
  }
  ::close(fd);
  return true;
}

}  // namespace console
