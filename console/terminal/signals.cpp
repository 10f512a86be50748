#include "console/terminal/signals.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "console/terminal/answers.h"
#include "console/terminal/clock.h"

namespace console::signals {

namespace {

// Signals handled in the main loop, at the next wait.
constexpr int kLoopSignals[] = {SIGWINCH, SIGTSTP, SIGCONT, SIGTTIN, SIGTTOU};

bool is_stop(int sig) { return sig == SIGTSTP || sig == SIGTTIN || sig == SIGTTOU; }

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
constexpr int kMostActions = 4;

// Everything a handler touches is set up before the handlers are installed.
int tty = -1;
termios user_modes{};
std::string leave, kitty_leave;
Action actions[kMostActions];
int action_count = 0;
volatile sig_atomic_t kitty = 0;  // which of the two restore() sends
volatile sig_atomic_t armed = 0;
volatile sig_atomic_t waiting = 0;  // a byte was written to the pipe since it was last read
long long answers_due_ms = 0;       // 0: no answer awaited
Taken taken;
int pipe_ends[2] = {-1, -1};
int ending_fd = -1;  // readable while an ending signal waits, blocked, behind the one handled
bool loop_caught[std::size(kLoopSignals)] = {};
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

// Pre: every signal blocked, the terminal still in the program's modes. Reads what
// the terminal sends until the last answer has come or is no longer due: what is
// read is the program's, answers and keys alike, and no key can go back.
void take_answers_due() {
  AnswerWatch watch;
  const cc_t intr = user_modes.c_cc[VINTR];
  for (;;) {
    const long long left = answers_due_ms - monotonic_ms();
    if (left <= 0) break;
    pollfd fds[2] = {{tty, POLLIN, 0}, {ending_fd, POLLIN, 0}};
    const int n = ::poll(fds, ending_fd >= 0 ? 2 : 1, static_cast<int>(left));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || fds[1].revents != 0 || (fds[0].revents & POLLIN) == 0) break;  // over, signalled or hung up
    unsigned char bytes[256];
    const ssize_t got = ::read(tty, bytes, sizeof bytes);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got <= 0) break;
    bool interrupted = false;
    for (ssize_t i = 0; i < got && !watch.closed(); ++i) {
      watch.feed(bytes[i]);
      interrupted = interrupted || bytes[i] == 3 || (intr != _POSIX_VDISABLE && bytes[i] == intr);
    }
    if (watch.closed() || interrupted) break;
  }
  taken = {watch.closed(), watch.kitty()};
  answers_due_ms = 0;
}

void on_ending_signal(int sig) { end_by(sig); }

void on_loop_signal(int sig) {
  const int saved_errno = errno;
  const unsigned char byte = static_cast<unsigned char>(sig);
  [[maybe_unused]] const ssize_t ignored = ::write(pipe_ends[1], &byte, 1);
  waiting = 1;
  errno = saved_errno;
}

// SIGTTIN and SIGTTOU: sent by a process, a stop as SIGTSTP is; the system's own,
// for a read or a change of modes in the background, stop the process at once as
// their default action does, so that the call is not restarted and stopped for again.
void on_terminal_stop(int sig, siginfo_t* info, void*) {
  if (info->si_code != SI_KERNEL) {
    on_loop_signal(sig);
    return;
  }
  const int saved_errno = errno;
  struct sigaction by_default {}, ours {};
  sigemptyset(&by_default.sa_mask);
  by_default.sa_handler = SIG_DFL;
  sigaction(sig, &by_default, &ours);
  ::raise(sig);
  sigset_t just_this;
  sigemptyset(&just_this);
  sigaddset(&just_this, sig);
  ::pthread_sigmask(SIG_UNBLOCK, &just_this, nullptr);  // stopped here until continued
  sigaction(sig, &ours, nullptr);
  errno = saved_errno;
}

void restore_at_exit() { restore(); }

}  // namespace

bool install(int tty_fd, const termios& modes, std::string leave_bytes, std::string kitty_leave_bytes,
             std::span<const Action> steps) {
  if (::pipe2(pipe_ends, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  list_ending_signals();
  sigset_t ending;
  sigemptyset(&ending);
  for (int i = 0; i < ending_count; ++i)
    if (!is_fault(ending_list[i])) sigaddset(&ending, ending_list[i]);
  ending_fd = ::signalfd(-1, &ending, SFD_CLOEXEC | SFD_NONBLOCK);
  if (ending_fd < 0) {
    const int cause = errno;
    uninstall();
    errno = cause;
    return false;
  }
  tty = tty_fd;
  user_modes = modes;
  leave = std::move(leave_bytes);
  kitty_leave = std::move(kitty_leave_bytes);
  action_count = 0;
  for (const Action& a : steps)
    if (action_count < kMostActions) actions[action_count++] = a;
  kitty = 0;
  answers_due_ms = 0;
  if (!exit_hook) exit_hook = std::atexit(restore_at_exit) == 0;

  // Each handler is set with one call, and the caller's ignoring put back where it
  // was: a signal the caller ignores (nohup, a background job) stays ignored. All
  // wait meanwhile, and one that came is dropped as the ignoring is put back.
  sigset_t all, before;
  sigfillset(&all);
  ::pthread_sigmask(SIG_BLOCK, &all, &before);
  const auto catch_unless_ignored = [](int sig, const struct sigaction& action, bool keep_ignored) {
    struct sigaction old {};
    if (sigaction(sig, &action, &old) != 0) return false;
    if (keep_ignored && old.sa_handler == SIG_IGN) {
      sigaction(sig, &old, nullptr);
      return false;
    }
    return true;
  };
  struct sigaction action {};
  // Every other signal waits while the terminal is given back.
  sigfillset(&action.sa_mask);
  action.sa_handler = on_ending_signal;
  action.sa_flags = SA_RESETHAND;
  for (int i = 0; i < ending_count; ++i) catch_unless_ignored(ending_list[i], action, !is_fault(ending_list[i]));
  // A stop the caller ignores stays ignored too; a resize or a continue neither
  // ends nor stops the program, so those are always caught.
  for (std::size_t i = 0; i < std::size(kLoopSignals); ++i) {
    const int sig = kLoopSignals[i];
    struct sigaction loop {};
    sigemptyset(&loop.sa_mask);
    loop.sa_flags = SA_RESTART;
    if (sig == SIGTTIN || sig == SIGTTOU) {
      loop.sa_flags |= SA_SIGINFO;
      loop.sa_sigaction = on_terminal_stop;
    } else {
      loop.sa_handler = on_loop_signal;
    }
    loop_caught[i] = catch_unless_ignored(sig, loop, is_stop(sig));
  }
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return true;
}

void arm() { armed = 1; }

void use_kitty_leave(bool on) { kitty = on ? 1 : 0; }

void expect_answers(long long due_ms) { answers_due_ms = due_ms; }
void answers_taken() { answers_due_ms = 0; }
Taken taken_on_the_way_out() { return taken; }

void restore(bool at_once) {
  sigset_t all, before;
  sigfillset(&all);
  ::pthread_sigmask(SIG_BLOCK, &all, &before);
  if (armed) {
    const int saved_errno = errno;
    taken = {};
    if (answers_due_ms != 0 && !at_once) take_answers_due();
    answers_due_ms = 0;
    ::tcsetattr(tty, TCSANOW, &user_modes);
    const std::string& bytes = kitty ? kitty_leave : leave;
    write_bounded(tty, bytes.data(), bytes.size());
    for (int i = action_count - 1; i >= 0; --i)
      if (actions[i].give) actions[i].give(tty);
    armed = 0;
    errno = saved_errno;
  }
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

void end_by(int sig) {
  // The interrupt is the user's Ctrl-C, which ends the wait for answers too; after
  // a hang-up nothing more comes.
  restore(sig == SIGHUP || sig == SIGINT);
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

void stop(int sig) {
  restore();
  struct sigaction action {}, ours {};
  sigemptyset(&action.sa_mask);
  action.sa_handler = SIG_DFL;
  sigaction(sig, &action, &ours);
  ::raise(sig);
  sigaction(sig, &ours, nullptr);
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
  for (std::size_t i = 0; i < std::size(kLoopSignals); ++i) {
    if (loop_caught[i]) sigaction(kLoopSignals[i], &action, nullptr);
    loop_caught[i] = false;
  }
  for (int* fd : {&pipe_ends[0], &pipe_ends[1], &ending_fd}) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
}

int pipe_fd() { return pipe_ends[0]; }

int next_signal() {
  if (!waiting) return 0;
  waiting = 0;  // before the read: a signal after it sets it again
  unsigned char byte;
  for (;;) {
    const ssize_t n = ::read(pipe_ends[0], &byte, 1);
    if (n == 1) {
      waiting = 1;  // there may be more
      return byte;
    }
    if (n < 0 && errno == EINTR) continue;
    return 0;
  }
}

}  // namespace console::signals
