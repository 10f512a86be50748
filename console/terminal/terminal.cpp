#include "console/terminal/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "console/terminal/cursor_shape.h"
#include "console/terminal/glyphs.h"
#include "console/terminal/locale_keys.h"
#include "console/terminal/terminal_backend.h"
#include "console/terminal/terminfo_keys.h"

namespace console {

namespace {

// Whether `fd` is the controlling terminal. (/dev/tty itself has a device number of
// its own, so comparing with it would never match.)
bool is_controlling_terminal(int fd) {
  const pid_t session = ::getsid(0);
  return ::isatty(fd) && session != -1 && ::tcgetsid(fd) == session;
}

// Start-up opens a few files of its own after the terminal (its description's
// file, the signals' pipe and descriptor): with none left, say so, rather than let
// each of them fail as something else.
bool descriptors_left(int fd, std::string& error) {
  constexpr int kNeeded = 5;
  int spare[kNeeded];
  int got = 0;
  while (got < kNeeded && (spare[got] = ::fcntl(fd, F_DUPFD_CLOEXEC, 0)) >= 0) ++got;
  const int cause = errno;
  for (int i = 0; i < got; ++i) ::close(spare[i]);
  if (got == kNeeded) return true;
  error = std::string("cannot open the files it needs: ") + std::strerror(cause);
  return false;
}

}  // namespace

TerminalBackend::TerminalBackend(std::unique_ptr<Takeover> takeover, TerminalCaps&& caps, KeyContext keys,
                                 bool ask_colours, bool key_strings_later)
    : takeover_(std::move(takeover)),
      keys_(std::move(keys)),
      key_strings_later_(key_strings_later),
      renderer_(std::move(caps)),
      // The questions go with the first picture and never hold it up: the answers
      // are taken whenever they come, between keys.
      enter_(takeover_->start_bytes(ask_colours)),
      may_recolour_(ask_colours) {
  keys_.awaiting = ask_colours ? KeyContext::Awaiting::AttributesAndColours : KeyContext::Awaiting::Attributes;
  // Compared as the key it makes; a disabled character (_POSIX_VDISABLE) makes none.
  const cc_t intr = takeover_->tty().user_modes().c_cc[VINTR];
  interrupt_code_ = intr == _POSIX_VDISABLE ? -1 : intr;
  cooked_left_ = takeover_->tty().cooked_type_ahead();
  query_size();
}

void TerminalBackend::end_failing(const std::string& line) {
  // Taken first: a flush that fails on the way ends here too, without a second one.
  const std::function<void()> flush = std::move(flush_);
  flush_ = {};
  if (flush) flush();
  signals::end_with_error(line);
}

// A failure of the terminal that is no hang-up: the program cannot run on.
void TerminalBackend::fail(const char* what, int error) { end_failing(std::string(what) + ": " + std::strerror(error)); }

// Until the first picture; made only where something waits before one, which is
// seldom, so that its page is not touched at every start.
const Screen& TerminalBackend::blank_screen() {
  static const Screen blank;
  return blank;
}

bool TerminalBackend::stdin_is_console() { return is_controlling_terminal(0); }
bool TerminalBackend::stdout_is_console() { return is_controlling_terminal(1); }
int TerminalBackend::open_device() { return ::open("/dev/tty", O_RDWR | O_CLOEXEC); }
void TerminalBackend::close_device(int fd) { ::close(fd); }

void TerminalBackend::query_size() {
  const TerminalStrings& strings = takeover_->strings();
  takeover_->tty().size(rows_, columns_, strings.height, strings.width);
  renderer_.resize(columns_, rows_);
}

// The description stays loaded as long as the take-over: its key strings can be
// read at any time, and need not hold up the first picture.
void TerminalBackend::take_key_strings() {
  if (!key_strings_later_) return;
  key_strings_later_ = false;
  keys_.strings = load_key_strings();
}

// A terminal that vanished is noticed at the next wait.
void TerminalBackend::send(const std::string& bytes) {
  if (!enter_.empty()) {
    write_fully(fd(), enter_ + bytes);
    enter_.clear();
    if (!questions_sent_) takeover_->questions_sent();
    questions_sent_ = true;
    take_key_strings();
    return;
  }
  write_fully(fd(), bytes);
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
  // The last answer may have come while the terminal was being given back.
  const signals::Taken taken = signals::taken_on_the_way_out();
  if (asking_ && taken.closed) close_questions(kitty_answered_ || taken.kitty);
  if (!takeover_->resume()) end_failing(orphaned("continued"));
  enter_ = takeover_->resume_bytes();
  cooked_left_ = takeover_->tty().cooked_type_ahead();
}

void TerminalBackend::handle_signals(const Screen& screen) {
  bool continued = false, resized = false;
  for (int sig; (sig = signals::next_signal()) != 0;) {
    if (sig == SIGTSTP || sig == SIGTTIN || sig == SIGTTOU) {
      signals::stop(sig);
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

std::unique_ptr<Backend> open_terminal(std::string& error) {
  open_missing_standard_descriptors();
  auto tty = std::make_unique<Tty>();
  if (!tty->open(error) || !descriptors_left(tty->fd(), error)) return nullptr;
  const char* term_env = std::getenv("TERM");
  const std::string term = term_env ? term_env : "";
  TerminalStrings strings;
  errno = 0;
  if (!probe_terminal(tty->fd(), term, strings, error)) {
    // A description that could not be read for want of memory or files is no
    // unknown one.
    if (errno == ENOMEM || errno == EMFILE || errno == ENFILE)
      error = std::string("cannot read the terminal's description: ") + std::strerror(errno);
    return nullptr;
  }
  choose_locale();
  ExtendedCaps extended;
  // The key strings are read once the first picture is out.
  std::optional<KeyContext> read = read_key_context(term, error, &extended, false);
  if (!read) {
    unload_terminal();
    return nullptr;
  }
  KeyContext keys = std::move(*read);
  add_known_cursor_shape(term, extended);
  // The glyphs only in a frame of their own, which later calls use again: each of
  // these tables of 256 strings takes two pages.
  TerminalCaps caps = [&] { return load_caps(prepare_glyphs(), extended, ColourEnvironment::from_environment()); }();
  add_cursor_style(strings, caps, extended);
  keys.characters = locale_characters();
  // What the user's Backspace sends is known best by the tty's erase character:
  // many descriptions say ^H where the emulator sends DEL.
  const unsigned char erase = tty->user_modes().c_cc[VERASE];
  if (erase == 0x08 || erase == 0x7F) keys.backspace = erase;
  // More colours are asked for only of xterm, whose XTGETTCAP they are: elsewhere a
  // DCS string may be shown as text (the Linux console's).
  const bool ask_colours = caps.palette && term.starts_with("xterm");
  auto takeover = Takeover::take(std::move(tty), std::move(strings), error);
  if (!takeover) return nullptr;
  return std::make_unique<TerminalBackend>(std::move(takeover), std::move(caps), std::move(keys), ask_colours, true);
}

}  // namespace console
