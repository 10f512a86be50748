// Stands between the tour and a program, on a pseudo-terminal of its own, and
// passes every byte through both ways, but for one planted fault: a stray 'X'
// written a while after the program has answered a given key. The tour's check
// must see it. The tour starts its program without arguments, so this reads
// what to do from the environment:
//   FAULT_PROGRAM  the program to run
//   FAULT_KEY      the key (1 for the first) after whose answer the 'X' comes; 0 for none
//   FAULT_DELAY_MS how long after the answer has ended (2 ms of quiet)
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

int env_number(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::atoi(value) : 0;
}

}  // namespace

int main() {
  const char* program = std::getenv("FAULT_PROGRAM");
  if (!program) {
    std::fprintf(stderr, "fault_relay: FAULT_PROGRAM is not set\n");
    return 2;
  }
  const int fault_key = env_number("FAULT_KEY"), delay_ms = env_number("FAULT_DELAY_MS");
  winsize size{};
  ioctl(0, TIOCGWINSZ, &size);
  // Raw both ways, so that what the program writes reaches the tour byte for byte.
  termios saved{}, raw{};
  const bool has_modes = tcgetattr(0, &saved) == 0;
  raw = saved;
  cfmakeraw(&raw);
  if (has_modes) tcsetattr(0, TCSANOW, &raw);
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid < 0) return 2;
  if (pid == 0) {
    execl(program, program, static_cast<char*>(nullptr));
    _exit(127);
  }
  int keys = 0;
  bool answering = false;  // the fault's key has been sent
  bool answered = false;   // and a byte of its answer has come
  char buffer[8192];
  for (;;) {
    pollfd fds[2] = {{0, POLLIN, 0}, {master, POLLIN, 0}};
    // Once the answer has been quiet 2 ms, it is over: time to plant.
    const int ready = poll(fds, 2, answered ? 2 : -1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) {
      answering = answered = false;
      usleep(static_cast<useconds_t>(delay_ms) * 1000);
      if (!write_all(1, "X", 1)) break;
      continue;
    }
    if (fds[0].revents & (POLLIN | POLLHUP)) {
      const ssize_t n = read(0, buffer, sizeof buffer);
      if (n <= 0) break;
      // A terminal's answer to a question is not a key.
      if (std::strncmp(buffer, "\x1b[?", 3) != 0 && ++keys == fault_key) answering = true;
      if (!write_all(master, buffer, static_cast<std::size_t>(n))) break;
    }
    if (fds[1].revents & (POLLIN | POLLHUP)) {
      const ssize_t n = read(master, buffer, sizeof buffer);
      if (n <= 0) break;  // EIO: the program has closed its terminal
      if (!write_all(1, buffer, static_cast<std::size_t>(n))) break;
      answered = answering;
    }
  }
  close(master);
  int status = 0;
  waitpid(pid, &status, 0);
  if (has_modes) tcsetattr(0, TCSANOW, &saved);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
