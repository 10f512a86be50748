#include "console/terminal/signals.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "console/terminal/clock.h"
#include "console/terminal/vt_font.h"

namespace console::signals {

namespace {

// Signals handled in the main loop, at the next wait.
constexpr int kLoopSignals[] = {SIGWINCH, SIGTSTP, SIGCONT};

// Faults: ignoring them would not stop them from ending the process.
bool is_fault(int sig) {
  return sig == SIGSEGV || sig == SIGBUS || sig == SIGFPE || sig == SIGILL || sig == SIGABRT;
}

// Filled by install(): the real-time signals are numbered at run time.
int ending_list[96];
int ending_count = 0;

void list_ending_signals() {
  static constexpr int kFixed[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGILL,    SIGTRAP, SIGABRT, SIGBUS,
                                   SIGFPE,  SIGUSR1, SIGSEGV, SIGUSR2,   SIGPIPE, SIGALRM, SIGTERM,
                                   SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGSYS,
#ifdef SIGSTKFLT
                                   SIGSTKFLT,
#endif
#ifdef SIGPWR
                                   SIGPWR,
#endif
  };
  ending_count = 0;
  for (int sig : kFixed) ending_list[ending_count++] = sig;
  for (int sig = SIGRTMIN; sig <= SIGRTMAX && ending_count < 96; ++sig) ending_list[ending_count++] = sig;
}

// How long the leave bytes may take to reach a terminal that takes no output.
constexpr long kLeaveBoundMs = 1000;

// Everything a handler touches is set up before the handlers are installed.
int tty = -1;
termios user_modes{};
std::string leave, kitty_leave;
volatile sig_atomic_t kitty = 0;  // which of the two restore() sends
volatile sig_atomic_t armed = 0;
int pipe_ends[2] = {-1, -1};
bool exit_hook = false;

// Writes without blocking past the bound: a stalled terminal must not hold the end.
void write_bounded(int fd, const char* p, std::size_t n) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags != -1) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  const long long deadline = monotonic_ms() + kLeaveBoundMs;
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w > 0) {
      p += w;
      n -= static_cast<std::size_t>(w);
      continue;
    }
    if (w < 0 && errno != EINTR && errno != EAGAIN) break;
    const long long left = deadline - monotonic_ms();
    if (left <= 0) break;
    pollfd out{fd, POLLOUT, 0};
    ::poll(&out, 1, static_cast<int>(left));
  }
  if (flags != -1) ::fcntl(fd, F_SETFL, flags);
}

void on_ending_signal(int sig) { end_by(sig); }

void on_loop_signal(int sig) {
  const int saved_errno = errno;
  const unsigned char byte = static_cast<unsigned char>(sig);
  [[maybe_unused]] const ssize_t ignored = ::write(pipe_ends[1], &byte, 1);
  errno = saved_errno;
}

void restore_at_exit() { restore(); }

}  // namespace

bool install(int tty_fd, const termios& modes, std::string leave_bytes, std::string kitty_leave_bytes) {
  if (::pipe2(pipe_ends, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  tty = tty_fd;
  user_modes = modes;
  leave = std::move(leave_bytes);
  kitty_leave = std::move(kitty_leave_bytes);
  kitty = 0;
  if (!exit_hook) exit_hook = std::atexit(restore_at_exit) == 0;
  list_ending_signals();

  // Each handler is set with one call, and the caller's ignoring put back where it
  // was: a signal the caller ignores (nohup, a background job) stays ignored. All
  // wait meanwhile, and one that came is dropped as the ignoring is put back.
  sigset_t all, before;
  sigfillset(&all);
  ::pthread_sigmask(SIG_BLOCK, &all, &before);
  const auto catch_unless_ignored = [](int sig, const struct sigaction& action, bool keep_ignored) {
    struct sigaction old {};
    if (sigaction(sig, &action, &old) == 0 && keep_ignored && old.sa_handler == SIG_IGN) sigaction(sig, &old, nullptr);
  };
  struct sigaction action {};
  // Every other signal waits while the terminal is given back.
  sigfillset(&action.sa_mask);
  action.sa_handler = on_ending_signal;
  action.sa_flags = SA_RESETHAND;
  for (int i = 0; i < ending_count; ++i) catch_unless_ignored(ending_list[i], action, !is_fault(ending_list[i]));
  action.sa_handler = on_loop_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  // A stop the caller ignores stays ignored too; a resize or a continue neither
  // ends nor stops the program, so those are always caught.
  for (int sig : kLoopSignals) catch_unless_ignored(sig, action, sig == SIGTSTP);
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return true;
}

void arm() { armed = 1; }

void use_kitty_leave(bool on) { kitty = on ? 1 : 0; }

void restore() {
  sigset_t all, before;
  sigfillset(&all);
  ::pthread_sigmask(SIG_BLOCK, &all, &before);
  if (armed) {
    const int saved_errno = errno;
    ::tcsetattr(tty, TCSANOW, &user_modes);
    const std::string& bytes = kitty ? kitty_leave : leave;
    write_bounded(tty, bytes.data(), bytes.size());
    armed = 0;
    errno = saved_errno;
  }
  vt_font::give_back();  // the console's font, once the last screen is drawn
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

void end_by(int sig) {
  restore();
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_handler = SIG_DFL;
  sigaction(sig, &action, nullptr);
  // Raised while blocked (as in a handler) it waits; unblocked, it ends the process
  // by its default action.
  ::raise(sig);
  sigset_t just_this;
  sigemptyset(&just_this);
  sigaddset(&just_this, sig);
  ::pthread_sigmask(SIG_UNBLOCK, &just_this, nullptr);
  std::_Exit(128 + sig);
}

void stop() {
  restore();
  struct sigaction action {}, ours {};
  sigemptyset(&action.sa_mask);
  action.sa_handler = SIG_DFL;
  sigaction(SIGTSTP, &action, &ours);
  ::raise(SIGTSTP);
  sigaction(SIGTSTP, &ours, nullptr);
}

void end_with_error(const std::string& line) {
  restore();
  const std::string text = "vemolarinta: " + line + "\n";
  write_bounded(STDERR_FILENO, text.data(), text.size());
  std::_Exit(1);
}

void uninstall() {
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_handler = SIG_DFL;
  for (int i = 0; i < ending_count; ++i) {
    const int sig = ending_list[i];
    struct sigaction current {};
    if (sigaction(sig, nullptr, &current) == 0 && current.sa_handler == on_ending_signal)
      sigaction(sig, &action, nullptr);
  }
  for (int sig : kLoopSignals) {
    struct sigaction current {};
    if (sigaction(sig, nullptr, &current) == 0 && current.sa_handler == on_loop_signal)
      sigaction(sig, &action, nullptr);
  }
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
