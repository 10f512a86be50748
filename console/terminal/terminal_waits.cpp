#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "console/terminal/clock.h"
#include "console/terminal/colours.h"
#include "console/terminal/keyboard_modes.h"
#include "console/terminal/keys.h"
#include "console/terminal/terminal_backend.h"

namespace console {

namespace {

constexpr int kCtrlC = 3;  // what the line editor takes for the interrupt
// A sequence longer than this is not coming whole: decode what there is.
constexpr std::size_t kLongestPartial = 256;

}  // namespace

void TerminalBackend::end_failing(const std::string& line) {
  // Taken first: a flush that fails on the way ends here too, without a second one.
  const std::function<void()> flush = std::move(flush_);
  flush_ = {};
  if (flush) flush();
  signals::end_with_error(line);
}

// A failure of the terminal that is no hang-up: the program cannot run on.
void TerminalBackend::fail(const char* what, int error) { end_failing(std::string(what) + ": " + std::strerror(error)); }

// The one place where the key decoder is called. Outside a sequence, a byte that
// alone makes a key (the decoder wanted nothing after it) makes that key whatever
// follows, so that answer is kept: a flood of plain keys then costs no search of
// the description's strings for each byte.
DecodedKey TerminalBackend::decode(std::span<const unsigned char> bytes, bool at_end) {
  if (!bytes.empty() && key_state_ == KeyState{}) {
    using Is = SingleByte::Is;
    SingleByte& alone = single_bytes_[bytes[0]];
    if (alone.is == Is::Unknown) {
      const DecodedKey key = decode_key(bytes.first(1), false, keys_);
      const bool whole = key.length == 1 && (key.status == Decode::Key || key.status == Decode::Skip);
      alone = {whole ? (key.status == Decode::Key ? Is::Key : Is::Nothing) : Is::Asked, key.extended,
               static_cast<unsigned char>(key.code)};
    }
    if (alone.is == Is::Key || alone.is == Is::Nothing) {
      DecodedKey key;
      key.status = alone.is == Is::Key ? Decode::Key : Decode::Skip;
      key.length = 1;
      key.extended = alone.extended;
      key.code = alone.code;
      return key;
    }
  }
  return decode_key(bytes, at_end, keys_, key_state_);
}

// Each whole key at the start of partial_ is queued, the start of one still to
// come stays. `at_end`: no more will come. Returns how many bytes it used.
std::size_t TerminalBackend::decode_typed(bool at_end, bool interrupts) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(partial_.data());
  std::size_t used = 0;
  bool dropped = false;
  // Also when every byte is used: the decoder says how long what it is in the
  // middle of may wait, and at the end it lets go of it.
  for (;;) {
    const std::span<const unsigned char> rest{bytes + used, partial_.size() - used};
    const DecodedKey key = decode(rest, at_end);
    key_state_ = key.state;
    if (key.status == Decode::NeedMore) {
      partial_wait_ms_ = key.wait_ms;
      break;
    }
    if (rest.empty()) {
      partial_wait_ms_ = -1;
      break;
    }
    used += std::max<std::size_t>(key.length, 1);
    if (key.status == Decode::Reply) take_reply(key.reply);
    if (key.status != Decode::Key) continue;
    const TypedKey typed{static_cast<unsigned char>(key.code), key.extended};
    if (interrupts && is_interrupt(typed)) {
      interrupt();  // returns only where SIGINT is ignored; what was typed is flushed
      return used;
    }
    queue_key(typed, dropped);
  }
  partial_.erase(0, used);
  if (dropped) write_fully(fd(), "\a");  // one bell for the batch
  return used;
}

void TerminalBackend::queue_key(TypedKey key, bool& dropped) {
  const bool interrupt = is_interrupt(key);
  if (queued_.push(key)) {
    interrupts_queued_ += interrupt;
    return;
  }
  dropped = true;
  if (interrupt && !is_interrupt(queued_.replace_newest(key))) ++interrupts_queued_;
}

std::optional<TypedKey> TerminalBackend::next_queued() {
  if (queued_.empty()) return std::nullopt;
  const TypedKey key = queued_.pop();
  interrupts_queued_ -= is_interrupt(key);
  return key;
}

void TerminalBackend::drop_typed() {
  queued_.clear();
  interrupts_queued_ = 0;
  partial_.clear();
  key_state_ = {};
  partial_wait_ms_ = -1;
}

// What the terminal said to the questions asked at the start. Later answers of the
// same kinds are no one's: the program asked once.
void TerminalBackend::take_256_colours() {
  if (!may_recolour_) return;
  may_recolour_ = false;
  renderer_.change_colours(vga_256_colours());
  if (presented_ != nullptr) draw(*presented_);
}

void TerminalBackend::take_reply(const Reply& reply) {
  if (!asking_) return;
  switch (reply.kind) {
    case Reply::Kind::KeyboardFlags:
      if (session_->kitty()) break;
      keys_.kitty = true;
      write_fully(fd(), session_->push_kitty());
      break;
    case Reply::Kind::Capability:
      if (reply.value == 1 && reply.name == "colors" && std::atoi(reply.text.c_str()) >= 256) take_256_colours();
      break;
    case Reply::Kind::PaletteColour:
      if (reply.number == 255) take_256_colours();
      break;
    case Reply::Kind::PrimaryAttributes:
      asking_ = false;
      break;
    default:
      break;
  }
}

void TerminalBackend::interrupt() {
  // What the terminal's driver does with its interrupt character: the type-ahead
  // flushed and SIGINT to the foreground job, where each process's disposition
  // decides, this one's too.
  drop_typed();
  ::tcflush(fd(), TCIFLUSH);
  pid_t group = ::tcgetpgrp(fd());
  if (group <= 0) group = ::getpgrp();
  if (::killpg(group, SIGINT) != 0) ::raise(SIGINT);
}

void TerminalBackend::take_typed(short revents, bool interrupts) {
  if ((revents & POLLNVAL) != 0) fail("reading the terminal", EBADF);
  if ((revents & POLLIN) == 0) signals::end_by(SIGHUP);  // hung up or gone
  char buffer[4096];
  const ssize_t got = ::read(fd(), buffer, sizeof buffer);
  if (got < 0) {
    if (errno == EINTR || errno == EAGAIN) return;
    if (errno == EIO) signals::end_by(SIGHUP);
    fail("reading the terminal", errno);
  }
  if (got == 0) signals::end_by(SIGHUP);
  const long long arrived_ns = monotonic_ns();
  const std::size_t before = partial_.size();
  partial_.append(buffer, static_cast<std::size_t>(got));
  // Ctrl-C leaves the notice too; keys typed there are not played later.
  const bool at_notice = !fits();
  const std::size_t used = decode_typed(false, interrupts || at_notice);
  // What is still waiting began in this read: its wait runs from now.
  if (used >= before) partial_since_ns_ = arrived_ns;
  if (partial_.size() > kLongestPartial) decode_typed(true, interrupts || at_notice);
  if (at_notice) drop_typed();
}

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
      // At a line read the interrupt goes ahead of the keys typed before it.
      if (line_read_ && interrupts_queued_ > 0) {
        drop_typed();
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

int TerminalBackend::write_stdout(std::string_view bytes) { return write_fully(1, bytes); }

int TerminalBackend::write_fully(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t w = ::write(fd, bytes.data(), bytes.size());
    if (w > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(w));
    } else if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      wait(last_screen(), 0, true, fd, POLLOUT);  // a full non-blocking pipe: wait until it drains
    } else if (w == 0) {
      return EIO;
    } else if (errno != EINTR) {
      return errno;
    }
  }
  return 0;
}

}  // namespace console
