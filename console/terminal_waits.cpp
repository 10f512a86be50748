#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ctime>

#include "console/clock.h"
#include "console/keys.h"
#include "console/terminal_backend.h"

namespace console {

bool TerminalBackend::holds_interrupt() const {
  const auto* bytes = reinterpret_cast<const unsigned char*>(pending_.data());
  for (std::size_t i = 0; i < pending_.size();) {
    const DecodedKey key = decode_key({bytes + i, pending_.size() - i}, true, keys_);
    if (key.status == Decode::Key && !key.extended && key.code == 3) return true;
    if (key.length == 0) break;
    i += key.length;
  }
  return false;
}

// Pre: poll reported the terminal with `revents`.
void TerminalBackend::take_typed(short revents, bool watch_interrupt) {
  if ((revents & POLLIN) == 0) signals::end_by(SIGHUP);  // hung up or gone
  char buffer[4096];
  const ssize_t got = ::read(tty_->fd(), buffer, sizeof buffer);
  if (got < 0 && (errno == EINTR || errno == EAGAIN)) return;
  if (got <= 0) signals::end_by(SIGHUP);
  pending_.append(buffer, static_cast<std::size_t>(got));
  if (!fits() || watch_interrupt) {
    // Ctrl-C leaves from any wait; keys typed at the notice are not played later.
    if (holds_interrupt()) signals::end_by(SIGINT);
    if (!fits()) pending_.clear();
  }
}

TerminalBackend::Wait TerminalBackend::wait(const Screen& screen, int timeout_ms, int stream_fd,
                                            short stream_events) {
  pollfd fds[3] = {{signals::pipe_fd(), POLLIN, 0}, {tty_->fd(), POLLIN, 0}, {stream_fd, stream_events, 0}};
  const int n = ::poll(fds, stream_fd >= 0 ? 3 : 2, timeout_ms);
  if (n == 0) return Wait::Timeout;
  if (n < 0) return Wait::Signal;  // EINTR: the pipe says which
  if (fds[0].revents != 0) {
    handle_signals(screen);
    return Wait::Signal;
  }
  if (fds[1].revents != 0) take_typed(fds[1].revents, stream_fd >= 0);
  if (stream_fd >= 0 && fds[2].revents != 0) return Wait::Stream;
  return Wait::Key;
}

int TerminalBackend::read_key(const Screen& screen) {
  present(screen);
  if (scan_code_) {
    const int code = *scan_code_;
    scan_code_.reset();
    return code;
  }
  bool at_end = false;
  for (;;) {
    if (!fits() || pending_.empty()) {
      wait(screen, -1);
      continue;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(pending_.data());
    const DecodedKey key = decode_key({bytes, pending_.size()}, at_end, keys_);
    if (key.status == Decode::NeedMore) {
      // The rest of a sequence comes at once; a lone Esc waits only this long.
      if (wait(screen, kEscapeDelayMs) == Wait::Timeout) at_end = true;
      continue;
    }
    at_end = false;
    pending_.erase(0, key.length);
    if (key.status == Decode::Skip) continue;
    if (key.extended) {
      scan_code_ = key.code;
      return 0;
    }
    return key.code;
  }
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
  // a stop that came just before the sleep began is then seen at once.
  for (;;) {
    const long long left = due - monotonic_ns();
    if (left <= 0) return;
    const timespec rest{static_cast<time_t>(left / 1000000000LL), static_cast<long>(left % 1000000000LL)};
    pollfd fds[2] = {{signals::pipe_fd(), POLLIN, 0}, {tty_->fd(), POLLIN, 0}};
    if (::ppoll(fds, 2, &rest, nullptr) <= 0) continue;
    if (fds[0].revents != 0) {
      handle_signals(screen);
    } else if (fds[1].revents != 0) {
      take_typed(fds[1].revents, false);
    }
  }
}

std::size_t TerminalBackend::read_stdin(char* buffer, std::size_t n, int& error) {
  for (;;) {
    // A pipe may keep us waiting: Ctrl-C, stops, resizes and a vanished terminal
    // are dealt with meanwhile, and other keys wait for a later key read.
    if (wait(last_screen(), -1, 0, POLLIN) != Wait::Stream) continue;
    const ssize_t got = ::read(0, buffer, n);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
    error = errno;
    return 0;
  }
}

int TerminalBackend::write_stdout(std::string_view bytes) { return write_fully(1, bytes); }

int TerminalBackend::write_fully(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t w = ::write(fd, bytes.data(), bytes.size());
    if (w > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(w));
    } else if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      wait(last_screen(), -1, fd, POLLOUT);  // a full non-blocking pipe: wait until it drains
    } else if (w == 0) {
      return EIO;
    } else if (errno != EINTR) {
      return errno;
    }
  }
  return 0;
}

}  // namespace console
