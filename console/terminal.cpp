#include "console/terminal.h"

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <optional>

#include "console/cp866.h"
#include "console/keys.h"
#include "console/locale_keys.h"
#include "console/renderer.h"
#include "console/signals.h"
#include "console/terminfo.h"
#include "console/terminfo_keys.h"

namespace console {

namespace {

// A stand-in for a character the locale cannot show, so no cell is left blank.
wchar_t ascii_stand_in(char32_t c) {
  if (c == 0x2500 || c == 0x2550) return L'-';
  if (c == 0x2502 || c == 0x2551) return L'|';
  if (c > 0x2500 && c < 0x2580) return L'+';
  if ((c >= 0x2580 && c < 0x25A0) || c == 0x25A0) return L'#';
  if (c == 0x00A0) return L' ';
  return L'?';
}

bool locale_shows(char32_t c) {
  char bytes[MB_LEN_MAX];
  std::mbstate_t state{};
  const auto wc = static_cast<wchar_t>(c);
  return std::wcrtomb(bytes, wc, &state) != static_cast<std::size_t>(-1) && ::wcwidth(wc) == 1;
}

// Writes all of `bytes` unless the descriptor fails.
void write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t w = ::write(fd, bytes.data(), bytes.size());
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(w));
  }
}

bool codeset_is(const char* name) { return std::strcmp(nl_langinfo(CODESET), name) == 0; }

// The C and POSIX locales show no box lines or Cyrillic: speak UTF-8 instead, as
// nearly every terminal today expects.
void choose_locale() {
  std::setlocale(LC_ALL, "");
  if (!codeset_is("ANSI_X3.4-1968") && !codeset_is("ASCII")) return;
  for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"})
    if (std::setlocale(LC_CTYPE, name)) return;
}

// Whether `fd` is the controlling terminal. (/dev/tty itself has a device number of
// its own, so comparing with it would never match.)
bool is_controlling_terminal(int fd) {
  const pid_t session = ::getsid(0);
  return ::isatty(fd) && session != -1 && ::tcgetsid(fd) == session;
}

}  // namespace

class TerminalBackend final : public Backend {
 public:
  TerminalBackend(int tty, std::FILE* file, SCREEN* curses, TerminalStrings strings)
      : tty_(tty),
        file_(file),
        curses_(curses),
        strings_(std::move(strings)),
        renderer_(load_caps(prepare_glyphs())) {
    query_size();
    keys_ = load_key_context();
    keys_.characters = locale_characters();
  }

  ~TerminalBackend() override {
    signals::restore();
    signals::uninstall();
    delscreen(curses_);
    std::fclose(file_);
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
  std::size_t read_stdin(char* buffer, std::size_t n) override;
  void write_stdout(std::string_view bytes) override;
  int open_device() override { return ::open("/dev/tty", O_RDWR | O_CLOEXEC); }
  [[noreturn]] void interrupt() override { end_by(SIGINT); }

 private:
  enum class Wait { Input, Signal, Timeout };

  std::array<std::string, 256> prepare_glyphs();
  void query_size();
  void draw(const Screen& screen);
  void draw_notice();
  void send(const std::string& bytes);
  void handle_signals(const Screen& screen);
  void suspend();
  Wait wait(const Screen& screen, int timeout_ms);
  [[noreturn]] void end_by(int sig);

  bool fits() const { return rows_ >= kRows && columns_ >= kColumns; }

  int tty_;
  std::FILE* file_;
  SCREEN* curses_;
  TerminalStrings strings_;
  KeyContext keys_;  // what the key decoder knows of this terminal and locale
  // ncurses sets the terminal up and gives it back; the screen itself is drawn here,
  // from what the terminal already shows.
  Renderer renderer_;
  bool notice_shown_ = false;
  int rows_ = 0, columns_ = 0;

  const Screen* presented_ = nullptr;  // to paint again while standard input is awaited
  std::string pending_;  // key bytes read but not yet decoded
  std::optional<int> scan_code_;
  long long pause_due_ns_ = 0;  // when the last pause was due to end, on the monotonic clock
};

std::array<std::string, 256> TerminalBackend::prepare_glyphs() {
  std::array<std::string, 256> glyphs;
  for (int b = 0; b < 256; ++b) {
    const char32_t c = kCp866[b];
    const wchar_t wc = locale_shows(c) ? static_cast<wchar_t>(c) : ascii_stand_in(c);
    char bytes[MB_LEN_MAX];
    std::mbstate_t state{};
    const std::size_t n = std::wcrtomb(bytes, wc, &state);
    glyphs[b] = n == static_cast<std::size_t>(-1) ? std::string("?") : std::string(bytes, n);
  }
  return glyphs;
}

void TerminalBackend::query_size() {
  winsize size{};
  if (::ioctl(tty_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0 &&
      (size.ws_row != LINES || size.ws_col != COLS))
    resizeterm(size.ws_row, size.ws_col);
  rows_ = LINES;
  columns_ = COLS;
}

void TerminalBackend::send(const std::string& bytes) {
  write_all(tty_, bytes);  // a vanished terminal is noticed at the next wait
}

void TerminalBackend::draw(const Screen& screen) {
  if (!fits()) {
    if (!notice_shown_) draw_notice();
    return;
  }
  send(renderer_.update(screen));
}

void TerminalBackend::draw_notice() {
  char now[64];
  std::snprintf(now, sizeof now, "Need %dx%d, now %dx%d", kColumns, kRows, columns_, rows_);
  const std::string choices[] = {now, "Need " + std::to_string(kColumns) + "x" + std::to_string(kRows),
                                 std::to_string(kColumns) + "x" + std::to_string(kRows), "!"};
  std::string text;
  for (const std::string& c : choices) {
    if (static_cast<int>(c.size()) <= columns_) {
      text = c;
      break;
    }
  }
  send(renderer_.message(text, (columns_ - static_cast<int>(text.size())) / 2 + 1, rows_ / 2 + 1));
  notice_shown_ = true;
}

void TerminalBackend::suspend() {
  signals::stop();
  // Continued: the terminal is the program's again.
  reset_prog_mode();
  if (!strings_.enter.empty()) {
    [[maybe_unused]] const ssize_t n = ::write(tty_, strings_.enter.data(), strings_.enter.size());
  }
  renderer_.forget();
}

void TerminalBackend::handle_signals(const Screen& screen) {
  bool continued = false, resized = false;
  for (int sig; (sig = signals::next_signal()) != 0;) {
    if (sig == SIGTSTP) {
      suspend();
      continued = true;
    } else if (sig == SIGCONT) {
      // Also after a stop from outside: the screen may hold anything, and the shell
      // has put its own modes back.
      reset_prog_mode();
      continued = true;
    } else {
      resized = true;
    }
  }
  if (!continued && !resized) return;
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

TerminalBackend::Wait TerminalBackend::wait(const Screen& screen, int timeout_ms) {
  // While the notice stands, keys stay queued in the terminal; a terminal that
  // goes away meanwhile must still be noticed, whether or not SIGHUP came too.
  pollfd fds[2] = {{signals::pipe_fd(), POLLIN, 0},
                   {tty_, static_cast<short>(fits() ? POLLIN : 0), 0}};
  const int n = ::poll(fds, 2, timeout_ms);
  if (n == 0) return Wait::Timeout;
  if (n < 0) return Wait::Signal;  // EINTR: the pipe says which
  if (fds[0].revents != 0) {
    handle_signals(screen);
    return Wait::Signal;
  }
  if ((fds[1].revents & POLLIN) == 0) end_by(SIGHUP);  // hung up or gone
  char buffer[4096];
  const ssize_t got = ::read(tty_, buffer, sizeof buffer);
  if (got > 0) {
    pending_.append(buffer, static_cast<std::size_t>(got));
    return Wait::Input;
  }
  if (got < 0 && (errno == EINTR || errno == EAGAIN)) return Wait::Signal;
  end_by(SIGHUP);  // the terminal is gone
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
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const long long now_ns = now.tv_sec * 1000000000LL + now.tv_nsec;
  constexpr long long kBackToBackNs = 2000000;
  long long due = now_ns;
  if (pause_due_ns_ != 0 && now_ns >= pause_due_ns_ && now_ns - pause_due_ns_ < kBackToBackNs)
    due = pause_due_ns_;
  present(screen);
  if (ms <= 0) return;
  due += ms * 1000000LL;
  pause_due_ns_ = due;
  // Sleep on the signal pipe rather than the clock alone: a resize or a stop that
  // came just before the sleep began is then seen at once, not after the pause.
  for (;;) {
    clock_gettime(CLOCK_MONOTONIC, &now);
    const long long left = due - (now.tv_sec * 1000000000LL + now.tv_nsec);
    if (left <= 0) return;
    const timespec wait{static_cast<time_t>(left / 1000000000LL), static_cast<long>(left % 1000000000LL)};
    pollfd fd{signals::pipe_fd(), POLLIN, 0};
    if (::ppoll(&fd, 1, &wait, nullptr) > 0) handle_signals(screen);
  }
}

std::size_t TerminalBackend::read_stdin(char* buffer, std::size_t n) {
  for (;;) {
    // A pipe may keep us waiting: stops, resizes and a vanished terminal are
    // dealt with meanwhile, as at a key wait.
    pollfd fds[3] = {{0, POLLIN, 0}, {tty_, 0, 0}, {signals::pipe_fd(), POLLIN, 0}};
    const nfds_t count = presented_ != nullptr ? 3 : 2;
    if (::poll(fds, count, -1) < 0) {
      if (errno == EINTR) continue;
    } else if (fds[2].revents != 0) {
      handle_signals(*presented_);
      continue;
    } else if (fds[1].revents != 0) {
      end_by(SIGHUP);
    }
    const ssize_t got = ::read(0, buffer, n);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) return 0;
  }
}

void TerminalBackend::write_stdout(std::string_view bytes) { write_all(1, bytes); }

void TerminalBackend::end_by(int sig) {
  signals::restore();
  std::signal(sig, SIG_DFL);
  std::raise(sig);
  std::_Exit(128 + sig);
}

namespace {

// Raw modes: Ctrl-C, Ctrl-Z, Ctrl-S and Ctrl-Q reach the program as keys.
void enter_raw_modes(int tty) {
  raw();
  noecho();
  nonl();
  termios modes{};
  if (::tcgetattr(tty, &modes) == 0) {
    modes.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | ISTRIP | ICRNL | INLCR | IGNCR);
    modes.c_lflag &= ~static_cast<tcflag_t>(ISIG | ICANON | ECHO | IEXTEN);
    modes.c_cc[VMIN] = 1;
    modes.c_cc[VTIME] = 0;
    ::tcsetattr(tty, TCSANOW, &modes);
  }
  def_prog_mode();
}

}  // namespace

std::unique_ptr<Backend> open_terminal(std::string& error) {
  const int tty = ::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
  if (tty < 0) {
    error = std::string("needs a terminal to run in (no controlling terminal: ") +
            std::strerror(errno) + ")";
    return nullptr;
  }
  const char* term_env = std::getenv("TERM");
  const std::string term = term_env ? term_env : "";
  TerminalStrings strings;
  if (!probe_terminal(tty, term, strings, error)) {
    ::close(tty);
    return nullptr;
  }
  choose_locale();
  if (!signals::install(tty, strings.leave)) {
    error = std::string("cannot take over the terminal: ") + std::strerror(errno);
    ::close(tty);
    return nullptr;
  }
  std::FILE* file = ::fdopen(tty, "r+");
  if (file == nullptr) {
    signals::uninstall();
    error = std::string("cannot open the terminal: ") + std::strerror(errno);
    ::close(tty);
    return nullptr;
  }
  use_tioctl(TRUE);
  SCREEN* curses = newterm(term.c_str(), file, file);
  if (curses == nullptr) {
    signals::uninstall();
    error = "cannot start curses for TERM=" + term;
    std::fclose(file);
    return nullptr;
  }
  signals::arm();
  set_term(curses);
  enter_raw_modes(tty);
  // ncurses holds what takes the terminal over (the second screen, its modes) until
  // an update sends it; from here on the renderer draws.
  doupdate();
  return std::make_unique<TerminalBackend>(tty, file, curses, std::move(strings));
}

}  // namespace console
