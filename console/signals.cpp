#include "console/signals.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>

namespace console::signals {

namespace {

// Signals whose default ends the process: the terminal is given back first.
// Besides the keys' and the crashes', the ones the system sends on its own: a
// closed pipe on standard output, a file or CPU limit, a timer.
constexpr int kEndingSignals[] = {SIGINT,  SIGTERM, SIGHUP,  SIGQUIT, SIGSEGV,   SIGBUS,
                                  SIGFPE,  SIGILL,  SIGABRT, SIGPIPE, SIGXFSZ,   SIGXCPU,
                                  SIGALRM, SIGUSR1, SIGUSR2, SIGPROF, SIGVTALRM, SIGSYS};
// Signals handled in the main loop, at the next wait.
constexpr int kLoopSignals[] = {SIGWINCH, SIGTSTP, SIGCONT};

// Everything a handler touches is set up before the handlers are installed.
int tty = -1;
termios saved_modes{};
char restore_text[512];
std::size_t restore_length = 0;
volatile sig_atomic_t armed = 0;
int pipe_ends[2] = {-1, -1};
bool exit_hook = false;

void write_all(int fd, const char* p, std::size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;
    p += w;
    n -= static_cast<std::size_t>(w);
  }
}

void on_ending_signal(int sig) {
  restore();
  // The handler was reset on entry and the signal is not blocked: this ends the process.
  std::raise(sig);
}

void on_loop_signal(int sig) {
  const int saved_errno = errno;
  const unsigned char byte = static_cast<unsigned char>(sig);
  [[maybe_unused]] const ssize_t ignored = ::write(pipe_ends[1], &byte, 1);
  errno = saved_errno;
}

void restore_at_exit() { restore(); }

}  // namespace

bool install(int tty_fd, std::string_view restore_bytes) {
  if (::tcgetattr(tty_fd, &saved_modes) != 0) return false;
  if (::pipe2(pipe_ends, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  tty = tty_fd;
  restore_length = std::min(restore_bytes.size(), sizeof restore_text);
  std::copy_n(restore_bytes.data(), restore_length, restore_text);
  if (!exit_hook) exit_hook = std::atexit(restore_at_exit) == 0;

  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_handler = on_ending_signal;
  action.sa_flags = SA_RESETHAND | SA_NODEFER;
  for (int sig : kEndingSignals) {
    // A signal the caller ignores (nohup, a background job) stays ignored.
    struct sigaction current {};
    sigaction(sig, nullptr, &current);
    if (current.sa_handler == SIG_IGN && sig != SIGSEGV && sig != SIGBUS && sig != SIGFPE &&
        sig != SIGILL && sig != SIGABRT)
      continue;
    sigaction(sig, &action, nullptr);
  }
  action.sa_handler = on_loop_signal;
  action.sa_flags = SA_RESTART;
  for (int sig : kLoopSignals) sigaction(sig, &action, nullptr);
  return true;
}

void arm() { armed = 1; }

void restore() {
  if (!armed) return;
  armed = 0;
  const int saved_errno = errno;
  write_all(tty, restore_text, restore_length);
  ::tcsetattr(tty, TCSANOW, &saved_modes);
  errno = saved_errno;
}

void stop() {
  restore();
  struct sigaction action {}, ours {};
  sigemptyset(&action.sa_mask);
  action.sa_handler = SIG_DFL;
  sigaction(SIGTSTP, &action, &ours);
  std::raise(SIGTSTP);
  sigaction(SIGTSTP, &ours, nullptr);
  arm();
}

void uninstall() {
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_handler = SIG_DFL;
  for (int sig : kEndingSignals) sigaction(sig, &action, nullptr);
  for (int sig : kLoopSignals) sigaction(sig, &action, nullptr);
  for (int& fd : pipe_ends) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
}

int pipe_fd() { return pipe_ends[0]; }

int next_signal() {
  unsigned char byte;
  for (;;) {
    const ssize_t n = ::read(pipe_ends[0], &byte, 1);
    if (n == 1) return byte;
    if (n < 0 && errno == EINTR) continue;
    return 0;
  }
}

}  // namespace console::signals
