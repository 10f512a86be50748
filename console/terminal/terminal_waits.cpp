// The backend's waits: for a key, a line's key, a pause, the standard streams.
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "console/pc_keys.h"
#include "console/terminal/clock.h"
#include "console/terminal/terminal_backend.h"

namespace console {

namespace {

// What the line editor takes for the interrupt.
constexpr int kCtrlC = ctrl_letter('C');

}  // namespace

TerminalBackend::Wait TerminalBackend::wait(const Screen& screen, long long due_ns, bool interrupts,
                                            int stream_fd, short stream_events) {
  timespec rest{};
  if (due_ns != 0) {
    const long long left = due_ns - monotonic_ns();
    if (left <= 0) return Wait::Timeout;
    rest = {static_cast<time_t>(left / 1000000000LL), static_cast<long>(left % 1000000000LL)};
  }
  pollfd fds[3] = {{signals::pipe_fd(), POLLIN, 0}, {fd(), POLLIN, 0}, {stream_fd, stream_events, 0}};
  const int n = ::ppoll(fds, stream_fd >= 0 ? 3 : 2, due_ns != 0 ? &rest : nullptr, nullptr);
  if (n == 0) return Wait::Timeout;
  if (n < 0) {
    if (errno == EINTR) return Wait::Signal;  // the pipe says which
    fail("waiting for the terminal", errno);
  }
  if (fds[0].revents != 0) {
    handle_signals(screen);
    return Wait::Signal;
  }
  if (fds[1].revents != 0) take_typed(fds[1].revents, interrupts);
  if (stream_fd >= 0 && fds[2].revents != 0) return Wait::Stream;
  return Wait::Key;
}

int TerminalBackend::read_key(const Screen& screen) {
  if (scan_code_) {
    const int code = *scan_code_;
    scan_code_.reset();
    return code;
  }
  for (;;) {
    if (fits()) {
      // At a line read the interrupt goes ahead of the keys typed before it, which
      // it drops; those typed after it wait for the line read that follows.
      if (line_read_ && interrupts_queued_ > 0) {
        drop_through_interrupt();
        return kCtrlC;
      }
      if (const std::optional<TypedKey> key = next_queued()) {
        if (key->extended) {
          scan_code_ = key->code;
          return 0;
        }
        // Where the tty's interrupt is another key, Ctrl-C does not interrupt a line.
        if (line_read_ && key->code == kCtrlC) continue;
        return line_read_ && is_interrupt(*key) ? kCtrlC : key->code;
      }
    }
    // Shown only where the program waits: keys already typed are taken without a
    // picture each, and the bells of a batch ring once.
    present(screen);
    if (partial_wait_ms_ < 0) {
      wait(screen, 0, false);
      continue;
    }
    // The rest of a sequence comes at once; a lone Esc, or a character cut short,
    // waits as long as the decoder says from when it came, however often a signal
    // wakes the wait.
    const long long due_ns = partial_since_ns_ + partial_wait_ms_ * 1000000LL;
    if (wait(screen, due_ns, false) == Wait::Timeout) decode_typed(true, false);
  }
}

int TerminalBackend::read_line_key(const Screen& screen) {
  line_read_ = true;
  const int key = read_key(screen);
  line_read_ = false;
  return key;
}

void TerminalBackend::pause(const Screen& screen, int ms) {
  // The pause runs from the call, so the time the frame takes to draw is part of
  // it; one that follows another at once runs from where that one was due to end,
  // so the lateness of each wake-up does not add up over an animation.
  const long long now_ns = monotonic_ns();
  constexpr long long kBackToBackNs = 2000000;
  long long due = now_ns;
  if (pause_due_ns_ != 0 && now_ns >= pause_due_ns_ && now_ns - pause_due_ns_ < kBackToBackNs)
    due = pause_due_ns_;
  present(screen);
  if (ms <= 0) return;
  due += ms * 1000000LL;
  pause_due_ns_ = due;
  // Sleep on the signal pipe and the keys rather than the clock alone: a resize or
  // a stop that came just before the sleep began is then seen at once. Keys typed
  // meanwhile are kept for later.
  while (wait(screen, due, false) != Wait::Timeout) {
  }
}

std::size_t TerminalBackend::read_stdin(char* buffer, std::size_t n, int& error) {
  // A Ctrl-C typed while the program was busy (an animation, say) interrupts here,
  // as one typed now does.
  if (interrupts_queued_ > 0) interrupt();
  for (;;) {
    // A pipe may keep us waiting: Ctrl-C, stops, resizes and a vanished terminal
    // are dealt with meanwhile, and other keys wait for a later key read.
    if (wait(last_screen(), 0, true, 0, POLLIN) != Wait::Stream) continue;
    const ssize_t got = ::read(0, buffer, n);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
    error = errno;
    return 0;
  }
}

}  // namespace console
