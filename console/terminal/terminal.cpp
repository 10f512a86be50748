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

#include "console/terminal/glyphs.h"
#include "console/terminal/keyboard_modes.h"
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

// Said when the terminal can never be the program's: `how` is started or continued.
std::string orphaned(const char* how) {
  return std::string(how) +
         " in the background of a process group that no shell will bring to the foreground; "
         "start it in the foreground";
}

// Start-up opens a few files of its own after the terminal (its description, the
// pipes of the key reader and the signals): with none left, say so, rather than
// let each of them fail as something else.
bool descriptors_left(int fd, std::string& error) {
  constexpr int kNeeded = 4;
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

TerminalBackend::TerminalBackend(std::unique_ptr<Tty> tty, TerminalStrings strings, TerminalCaps caps,
                                 KeyContext keys, bool ask_colours)
    : tty_(std::move(tty)),
      strings_(std::move(strings)),
      keys_(std::move(keys)),
      renderer_(std::move(caps)),
      may_recolour_(ask_colours) {
  // The questions go with the first picture and never hold it up: the answers are
  // taken whenever they come, between keys.
  using namespace keyboard_modes;
  enter_ = strings_.enter;
  enter_ += kOn;
  enter_ += kAskKitty;
  if (ask_colours) enter_ += kAskColours;
  enter_ += kAskAttributes;
  // Compared as the key it makes; a disabled character (_POSIX_VDISABLE) makes none.
  const cc_t intr = tty_->user_modes().c_cc[VINTR];
  interrupt_code_ = intr == _POSIX_VDISABLE ? -1 : intr;
  query_size();
}

bool TerminalBackend::stdin_is_console() { return is_controlling_terminal(0); }
bool TerminalBackend::stdout_is_console() { return is_controlling_terminal(1); }
int TerminalBackend::open_device() { return ::open("/dev/tty", O_RDWR | O_CLOEXEC); }
void TerminalBackend::close_device(int fd) { ::close(fd); }

void TerminalBackend::query_size() {
  tty_->size(rows_, columns_, strings_.height, strings_.width);
  renderer_.resize(columns_, rows_);
}

// A terminal that vanished is noticed at the next wait.
void TerminalBackend::send(const std::string& bytes) {
  if (!enter_.empty()) {
    write_fully(tty_->fd(), enter_ + bytes);
    enter_.clear();
    return;
  }
  write_fully(tty_->fd(), bytes);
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
  if (!tty_->wait_for_foreground(signals::pipe_fd())) signals::end_with_error(orphaned("continued"));
  signals::arm();
  tty_->enter_program_modes();
  enter_ = strings_.enter;
  enter_ += keyboard_modes::kOn;
  if (kitty_) enter_ += keyboard_modes::kKittyPush;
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
  const std::array<std::string, 256> glyphs = prepare_glyphs();
  ExtendedCaps extended;
  std::optional<KeyContext> read = read_key_context(term, error, &extended);
  if (!read) {
    unload_terminal();
    return nullptr;
  }
  KeyContext keys = std::move(*read);
  TerminalCaps caps = load_caps(glyphs, extended, ColourEnvironment::from_environment());
  add_cursor_style(strings, caps, extended);
  keys.characters = locale_characters();
  // What the user's Backspace sends is known best by the tty's erase character:
  // many descriptions say ^H where the emulator sends DEL.
  const unsigned char erase = tty->user_modes().c_cc[VERASE];
  if (erase == 0x08 || erase == 0x7F) keys.backspace = erase;
  // A background job must not paint over the shell that owns the terminal.
  if (!tty->wait_for_foreground(-1)) {
    error = orphaned("started");
    unload_terminal();
    return nullptr;
  }
  // More colours are asked for only of xterm, whose XTGETTCAP they are: elsewhere a
  // DCS string may be shown as text (the Linux console's).
  const bool ask_colours = caps.palette && term.starts_with("xterm");
  const std::string leave = std::string(keyboard_modes::kOff) + strings.leave;
  if (!signals::install(tty->fd(), tty->user_modes(), leave, std::string(keyboard_modes::kKittyPop) + leave)) {
    error = std::string("cannot take over the terminal: ") + std::strerror(errno);
    unload_terminal();
    return nullptr;
  }
  signals::arm();
  // The terminal may have gone since it was opened: then nothing of it is kept.
  if (!tty->enter_program_modes()) {
    error = std::string("the terminal went away (") + std::strerror(errno) + ")";
    signals::restore();
    signals::uninstall();
    unload_terminal();
    return nullptr;
  }
  return std::make_unique<TerminalBackend>(std::move(tty), std::move(strings), std::move(caps), std::move(keys),
                                           ask_colours);
}

}  // namespace console
