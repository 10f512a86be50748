#include "console/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <vector>

#include "console/glyphs.h"
#include "console/keys.h"
#include "console/renderer.h"
#include "console/signals.h"
#include "console/terminfo.h"
#include "console/tty.h"

namespace console {

namespace {

// Whether `fd` is the controlling terminal. (/dev/tty itself has a device number of
// its own, so comparing with it would never match.)
bool is_controlling_terminal(int fd) {
  const pid_t session = ::getsid(0);
  return ::isatty(fd) && session != -1 && ::tcgetsid(fd) == session;
}

// Writes all of `bytes` unless the descriptor fails; a terminal that vanished is
// noticed at the next wait.
void write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t w = ::write(fd, bytes.data(), bytes.size());
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(w));
  }
}

long long monotonic_ns() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000000000LL + now.tv_nsec;
}

// The description setupterm loaded, for as long as the backend lives.
struct LoadedDescription {
  LoadedDescription() = default;
  LoadedDescription(const LoadedDescription&) = delete;
  LoadedDescription& operator=(const LoadedDescription&) = delete;
  ~LoadedDescription() { unload_terminal(); }
};

// The signal handlers, and the terminal given back when they go.
struct CaughtSignals {
  CaughtSignals() = default;
  CaughtSignals(const CaughtSignals&) = delete;
  CaughtSignals& operator=(const CaughtSignals&) = delete;
  ~CaughtSignals() {
    signals::restore();
    signals::uninstall();
  }
};

}  // namespace

class TerminalBackend final : public Backend {
 public:
  TerminalBackend(std::unique_ptr<Tty> tty, TerminalStrings strings, Glyphs glyphs)
      : tty_(std::move(tty)),
        strings_(std::move(strings)),
        glyphs_(std::move(glyphs)),
        renderer_(load_caps(glyphs_.bytes)),
        enter_(strings_.enter) {
    query_size();
  }

  int read_key(const Screen& screen) override;
  void pause(const Screen& screen, int ms) override;
  void present(const Screen& screen) override {
    presented_ = &screen;
    handle_signals(screen);
    draw(screen);
  }

  bool stdin_is_console() override { return is_controlling_terminal(0); }
  bool stdout_is_console() override { return is_controlling_terminal(1); }
  std::size_t read_stdin(char* buffer, std::size_t n, int& error) override;
  int write_stdout(std::string_view bytes) override;
  int open_device() override { return ::open("/dev/tty", O_RDWR | O_CLOEXEC); }
  [[noreturn]] void interrupt() override { end_by(SIGINT); }

 private:
  enum class Wait { Key, Stream, Signal, Timeout };

  void query_size();
  void draw(const Screen& screen);
  void draw_notice();
  void send(const std::string& bytes);
  void handle_signals(const Screen& screen);
  void resume();
  Wait wait(const Screen& screen, int timeout_ms, int stream_fd = -1, short stream_events = 0);
  void take_typed(short revents, bool watch_interrupt);
  bool holds_interrupt() const;
  const Screen& last_screen() const { return presented_ ? *presented_ : blank_; }
  [[noreturn]] void end_by(int sig);

  bool fits() const { return rows_ >= kRows && columns_ >= kColumns; }

  std::unique_ptr<Tty> tty_;
  LoadedDescription description_;
  TerminalStrings strings_;
  Glyphs glyphs_;
  // Declared after what it needs and before the signals, which give the terminal
  // back when they go.
  Renderer renderer_;
  CaughtSignals signals_;
  std::string enter_;  // what takes the terminal over, sent before the next picture
  bool notice_shown_ = false;
  int rows_ = 0, columns_ = 0;

  Screen blank_;
  const Screen* presented_ = nullptr;  // to paint again while a stream is awaited
  std::string pending_;  // key bytes read but not yet decoded
  std::optional<int> scan_code_;
  long long pause_due_ns_ = 0;  // when the last pause was due to end, on the monotonic clock
};

void TerminalBackend::query_size() { tty_->size(rows_, columns_, strings_.height, strings_.width); }

void TerminalBackend::send(const std::string& bytes) {
  if (!enter_.empty()) {
    write_all(tty_->fd(), enter_ + bytes);
    enter_.clear();
    return;
  }
  write_all(tty_->fd(), bytes);
}

void TerminalBackend::draw(const Screen& screen) {
  if (!fits()) {
    if (!notice_shown_) draw_notice();
    return;
  }
  send(renderer_.update(screen));
}

void TerminalBackend::draw_notice() {
  // The longest of each line that fits, so that even a tiny window says something.
  const std::string size = "Need " + std::to_string(kColumns) + "x" + std::to_string(kRows);
  const std::string now = size + ", now " + std::to_string(columns_) + "x" + std::to_string(rows_);
  const std::string first[] = {now, size, std::to_string(kColumns) + "x" + std::to_string(kRows), "!"};
  const std::string second[] = {"Enlarge the window to go on, or press Ctrl-C to leave",
                                "Enlarge it to go on; Ctrl-C leaves", "Ctrl-C leaves", ""};
  const auto longest_fitting = [&](const auto& choices) {
    for (const std::string& c : choices)
      if (static_cast<int>(c.size()) <= columns_) return c;
    return std::string();
  };
  const std::string top = longest_fitting(first);
  const std::string below = rows_ >= 2 ? longest_fitting(second) : std::string();
  const int row = below.empty() ? rows_ / 2 + 1 : (rows_ + 1) / 2;
  const auto centred = [&](const std::string& t) { return (columns_ - static_cast<int>(t.size())) / 2 + 1; };
  std::vector<Renderer::Placed> lines = {{top, centred(top), row}};
  if (!below.empty()) lines.push_back({below, centred(below), row + 1});
  send(renderer_.message(lines));
  notice_shown_ = true;
}

void TerminalBackend::resume() {
  // Continued, perhaps in the background, perhaps with the shell's modes set
  // meanwhile: nothing is painted until the terminal is the program's again.
  tty_->wait_for_foreground(signals::pipe_fd());
  signals::arm();
  tty_->enter_program_modes();
  enter_ = strings_.enter;
  renderer_.forget();
}

void TerminalBackend::handle_signals(const Screen& screen) {
  bool continued = false, resized = false;
  for (int sig; (sig = signals::next_signal()) != 0;) {
    if (sig == SIGTSTP) {
      signals::stop();
      continued = true;
    } else if (sig == SIGCONT) {
      continued = true;  // also after a stop from outside: the screen may hold anything
    } else {
      resized = true;
    }
  }
  if (!continued && !resized) return;
  if (continued) resume();
  const int old_rows = rows_, old_columns = columns_;
  query_size();
  if (rows_ == old_rows && columns_ == old_columns && !continued) return;
  // What the terminal shows is unknown now: paint it all, the notice too.
  renderer_.forget();
  if (!fits()) {
    draw_notice();
    return;
  }
  notice_shown_ = false;
  draw(screen);
}

bool TerminalBackend::holds_interrupt() const {
  const auto* bytes = reinterpret_cast<const unsigned char*>(pending_.data());
  const HighHalf* high_half = glyphs_.single_byte ? &glyphs_.high_half : nullptr;
  for (std::size_t i = 0; i < pending_.size();) {
    const DecodedKey key = decode_key({bytes + i, pending_.size() - i}, true, high_half);
    if (key.status == Decode::Key && !key.extended && key.code == 3) return true;
    if (key.length == 0) break;
    i += key.length;
  }
  return false;
}

// Pre: poll reported the terminal with `revents`.
void TerminalBackend::take_typed(short revents, bool watch_interrupt) {
  if ((revents & POLLIN) == 0) end_by(SIGHUP);  // hung up or gone
  char buffer[4096];
  const ssize_t got = ::read(tty_->fd(), buffer, sizeof buffer);
  if (got < 0 && (errno == EINTR || errno == EAGAIN)) return;
  if (got <= 0) end_by(SIGHUP);
  pending_.append(buffer, static_cast<std::size_t>(got));
  if (!fits() || watch_interrupt) {
    // Ctrl-C leaves from any wait; keys typed at the notice are not played later.
    if (holds_interrupt()) end_by(SIGINT);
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
  const HighHalf* high_half = glyphs_.single_byte ? &glyphs_.high_half : nullptr;
  bool at_end = false;
  for (;;) {
    if (!fits() || pending_.empty()) {
      wait(screen, -1);
      continue;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(pending_.data());
    const DecodedKey key = decode_key({bytes, pending_.size()}, at_end, high_half);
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

int TerminalBackend::write_stdout(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t w = ::write(1, bytes.data(), bytes.size());
    if (w > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(w));
    } else if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      wait(last_screen(), -1, 1, POLLOUT);  // a full non-blocking pipe: wait until it drains
    } else if (w < 0 && errno != EINTR) {
      return errno;
    }
  }
  return 0;
}

void TerminalBackend::end_by(int sig) {
  signals::restore();
  std::signal(sig, SIG_DFL);
  std::raise(sig);
  std::_Exit(128 + sig);
}

std::unique_ptr<Backend> open_terminal(std::string& error) {
  open_missing_standard_descriptors();
  auto tty = std::make_unique<Tty>();
  if (!tty->open()) {
    error = std::string("needs a terminal to run in (no controlling terminal: ") +
            std::strerror(errno) + ")";
    return nullptr;
  }
  const char* term_env = std::getenv("TERM");
  const std::string term = term_env ? term_env : "";
  TerminalStrings strings;
  if (!probe_terminal(tty->fd(), term, strings, error)) return nullptr;
  choose_locale();
  Glyphs glyphs = prepare_glyphs();
  // A background job must not paint over the shell that owns the terminal.
  tty->wait_for_foreground(-1);
  if (!signals::install(tty->fd(), tty->user_modes(), strings.leave)) {
    error = std::string("cannot take over the terminal: ") + std::strerror(errno);
    unload_terminal();
    return nullptr;
  }
  signals::arm();
  tty->enter_program_modes();
  return std::make_unique<TerminalBackend>(std::move(tty), std::move(strings), std::move(glyphs));
}

}  // namespace console
