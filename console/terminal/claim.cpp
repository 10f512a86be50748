#include "console/terminal/claim.h"

#include "console/terminal/process.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <vector>

namespace console {

namespace {

// All of `text` as an unsigned number in `base`, overflow checked.
bool parse_number(std::string_view text, int base, unsigned long long& value) {
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, value, base);
  return result.ec == std::errc() && result.ptr == end;
}

std::vector<std::string_view> words(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t at = 0;
  while (at < line.size()) {
    const std::size_t start = line.find_first_not_of(" \t", at);
    if (start == std::string_view::npos) break;
    const std::size_t stop = std::min(line.find_first_of(" \t", start), line.size());
    out.push_back(line.substr(start, stop - start));
    at = stop;
  }
  return out;
}

// "MAJOR:MINOR:INODE", the first two in hexadecimal, as /proc/locks writes them.
bool names_inode(std::string_view word, dev_t device, ino_t inode) {
  const std::size_t first = word.find(':');
  const std::size_t second = first == std::string_view::npos ? first : word.find(':', first + 1);
  if (second == std::string_view::npos) return false;
  unsigned long long major_number = 0, minor_number = 0, inode_number = 0;
  return parse_number(word.substr(0, first), 16, major_number) &&
         parse_number(word.substr(first + 1, second - first - 1), 16, minor_number) &&
         parse_number(word.substr(second + 1), 10, inode_number) && major_number == major(device) &&
         minor_number == minor(device) && inode_number == inode;
}

// At most `limit` bytes of a small file of the system's; empty when unreadable.
std::string read_small_file(const char* path, std::size_t limit) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return {};
  std::string text;
  char buffer[1024];
  ssize_t n = 0;
  while (text.size() < limit && ((n = ::read(fd, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)))
    if (n > 0) text.append(buffer, static_cast<std::size_t>(n));
  ::close(fd);
  return text;
}

bool is_pid(const char* name, unsigned long long& value) {
  return parse_number(name, 10, value) && value > 0 && value <= INT_MAX;
}

// Whether process `pid` has open the file `target` through a description that
// holds a lock on it. Processes this user may not look into are passed over.
bool holds_lock(unsigned long long pid, const struct stat& target) {
  const std::string base = "/proc/" + std::to_string(pid);
  DIR* fds = ::opendir((base + "/fd").c_str());
  if (fds == nullptr) return false;
  bool found = false;
  while (!found) {
    const dirent* entry = ::readdir(fds);
    if (entry == nullptr) break;
    unsigned long long fd = 0;
    struct stat st {};
    if (!parse_number(entry->d_name, 10, fd)) continue;
    if (::fstatat(::dirfd(fds), entry->d_name, &st, 0) != 0 || st.st_dev != target.st_dev ||
        st.st_ino != target.st_ino)
      continue;
    const std::string info = read_small_file((base + "/fdinfo/" + entry->d_name).c_str(), 64 * 1024);
    found = fdinfo_lists_lock(info, target.st_dev, target.st_ino);
  }
  ::closedir(fds);
  return found;
}

// The process whose lock is on the file open on `fd`, or 0 where none can be
// seen. An open file description's lock names no process (F_OFD_GETLK and
// /proc/locks give none), but the holder's fdinfo lists it.
pid_t find_holder(int fd) {
  struct stat target {};
  if (::fstat(fd, &target) != 0) return 0;
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return 0;
  pid_t holder = 0;
  while (holder == 0) {
    const dirent* entry = ::readdir(proc);
    if (entry == nullptr) break;
    unsigned long long pid = 0;
    if (is_pid(entry->d_name, pid) && holds_lock(pid, target)) holder = static_cast<pid_t>(pid);
  }
  ::closedir(proc);
  return holder;
}

bool is_stopped(pid_t pid) {
  const std::string status = process_status(pid);
  return status.size() > 1 && (status[1] == 'T' || status[1] == 't');
}

std::string in_use_by(pid_t pid) {
  if (pid <= 0) return "the terminal is in use by vemolarinta, in a process this user cannot see";
  const std::string n = std::to_string(pid);
  std::string line = "the terminal is in use by vemolarinta, process " + n;
  if (is_stopped(pid)) line += ", which is stopped; bring it back with fg (or kill -CONT " + n + ")";
  return line;
}

// Whether `fd` is the terminal numbered `device` that `tty_fd` is. A device file
// of the same number can be another terminal (one of another devpts instance, as
// in a container), so where the terminal has a session it must be the same one.
bool same_terminal(int fd, dev_t device, int tty_fd) {
  struct stat st {};
  unsigned int number = 0;
  if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode) || st.st_rdev != device) return false;
  if (::ioctl(fd, TIOCGDEV, &number) != 0 || number != device) return false;
  const pid_t session = ::tcgetsid(tty_fd);
  return session == -1 || ::tcgetsid(fd) == session;
}

// The device opened by `name`, or -1. Checked before it is opened, as opening
// some other file may block or do something.
int open_named(const std::string& name, dev_t device, int tty_fd) {
  struct stat st {};
  if (::stat(name.c_str(), &st) != 0 || !S_ISCHR(st.st_mode) || st.st_rdev != device) return -1;
  const int fd = ::open(name.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0 || same_terminal(fd, device, tty_fd)) return fd;
  ::close(fd);
  return -1;
}

// The device opened by one of the names it may have, tried in turn: a standard
// descriptor's, a pseudo-terminal's, the one the kernel gave it. Never
// /dev/tty: that is one file for every terminal, so a lock on it would keep the
// program to one terminal at a time.
int open_by_name(dev_t device, int tty_fd) {
  const unsigned int major_number = major(device), minor_number = minor(device);
  const bool pty = major_number >= 136 && major_number <= 143;
  const std::string pts = pty ? "/dev/pts/" + std::to_string((major_number - 136) * 256 + minor_number) : "";
  for (int lent = 0; lent <= 2; ++lent) {
    struct stat st {};
    if (::fstat(lent, &st) != 0 || !S_ISCHR(st.st_mode) || st.st_rdev != device) continue;
    // Where the pseudo-terminal's own name is the very file the descriptor is open
    // on, ttyname_r would name that file too, by way of /proc, which costs a fresh
    // process more than all the rest of the claim.
    struct stat named {};
    const bool is_pts = pty && ::stat(pts.c_str(), &named) == 0 && named.st_dev == st.st_dev && named.st_ino == st.st_ino;
    char name[256];
    if (!is_pts && ::ttyname_r(lent, name, sizeof name) != 0) continue;
    if (const int fd = open_named(is_pts ? pts : std::string(name), device, tty_fd); fd >= 0) return fd;
  }
  if (pty) {
    const int fd = open_named(pts, device, tty_fd);
    if (fd >= 0) return fd;
  }
  const std::string uevent = read_small_file(
      ("/sys/dev/char/" + std::to_string(major_number) + ":" + std::to_string(minor_number) + "/uevent").c_str(), 4096);
  const std::size_t at = uevent.find("DEVNAME=");
  if (at == std::string::npos || (at > 0 && uevent[at - 1] != '\n')) return -1;
  const std::size_t start = at + 8, end = uevent.find('\n', start);
  return open_named("/dev/" + uevent.substr(start, end == std::string::npos ? end : end - start), device, tty_fd);
}

// A standard descriptor open for writing on the device (a write lock needs
// that), for where the user may not open it: another user's terminal, at mode 620.
int lent_descriptor(dev_t device, int tty_fd) {
  for (int fd = 0; fd <= 2; ++fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags != -1 && (flags & O_ACCMODE) != O_RDONLY && same_terminal(fd, device, tty_fd)) return fd;
  }
  return -1;
}

enum class Outcome { taken, held, failed };

// A write lock on the whole device. On a description opened here, the
// description's own lock: closing some other descriptor of the device does not
// drop it, as it would a record lock. On a lent one, whose description the
// shell and its other children share, a record lock instead: it is this process's
// alone and ends with it, where the description's would outlive it in the shell.
Outcome lock_device(int fd, bool own, pid_t& holder) {
  const int set = own ? F_OFD_SETLK : F_SETLK, get = own ? F_OFD_GETLK : F_GETLK;
  for (int attempt = 0; attempt < 3; ++attempt) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (::fcntl(fd, set, &lock) == 0) return Outcome::taken;
    if (errno != EAGAIN && errno != EACCES) return Outcome::failed;
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    if (::fcntl(fd, get, &probe) != 0) return Outcome::failed;
    if (probe.l_type != F_UNLCK) {
      holder = probe.l_pid > 0 ? probe.l_pid : find_holder(fd);
      return Outcome::held;
    }
    // The holder ended in between: try again.
  }
  return Outcome::failed;
}

}  // namespace

bool fdinfo_lists_lock(std::string_view fdinfo, dev_t device, ino_t inode) {
  while (!fdinfo.empty()) {
    const std::size_t end = std::min(fdinfo.find('\n'), fdinfo.size());
    const std::string_view line = fdinfo.substr(0, end);
    fdinfo.remove_prefix(std::min(end + 1, fdinfo.size()));
    // "lock:\t1: OFDLCK ADVISORY  WRITE -1 00:1e:3 0 EOF": a number, the kind,
    // then the fields of /proc/locks. Only the kinds that fcntl takes count.
    const std::vector<std::string_view> fields = words(line);
    if (fields.size() < 3 || fields[0] != "lock:" || (fields[2] != "OFDLCK" && fields[2] != "POSIX")) continue;
    for (std::size_t i = 3; i < fields.size(); ++i)
      if (names_inode(fields[i], device, inode)) return true;
  }
  return false;
}

TerminalClaim::~TerminalClaim() {
  if (fd_ < 0) return;
  if (own_) {
    ::close(fd_);
    return;
  }
  struct flock unlock {};
  unlock.l_type = F_UNLCK;
  unlock.l_whence = SEEK_SET;
  ::fcntl(fd_, F_SETLK, &unlock);
}

bool TerminalClaim::claim(int tty_fd, std::string& error) {
  unsigned int number = 0;
  if (::ioctl(tty_fd, TIOCGDEV, &number) != 0) return true;
  const dev_t device = number;
  pid_t holder = 0;
  const int opened = open_by_name(device, tty_fd);
  if (opened >= 0) {
    const Outcome outcome = lock_device(opened, true, holder);
    if (outcome == Outcome::taken) {
      fd_ = opened;
      own_ = true;
      return true;
    }
    ::close(opened);
    if (outcome == Outcome::held) {
      error = in_use_by(holder);
      return false;
    }
  }
  const int lent = lent_descriptor(device, tty_fd);
  if (lent < 0) return true;
  switch (lock_device(lent, false, holder)) {
    case Outcome::taken:
      fd_ = lent;
      return true;
    case Outcome::held:
      error = in_use_by(holder);
      return false;
    case Outcome::failed:
      return true;
  }
  return true;
}

}  // namespace console
