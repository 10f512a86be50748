#include "console/terminal/takeover.h"

#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <span>

#include "console/terminal/answers.h"
#include "console/terminal/clock.h"
#include "console/terminal/keyboard_modes.h"
#include "console/terminal/signals.h"
#include "console/terminal/vt_font.h"

namespace console {

namespace {

// The steps that are no bytes, each taken at the start and after a continue and
// given back with the bytes (its give safe in a signal handler).
constexpr std::initializer_list<signals::Action> kActions = {
    {vt_font::take, [](int) { vt_font::give_back(); }},  // a virtual console's font, where it lacks the texts
};

std::span<const signals::Action> actions() { return {kActions.begin(), kActions.size()}; }

void take_actions(int fd) {
  for (const signals::Action& a : actions())
    if (a.take) a.take(fd);
}

}  // namespace

std::vector<TakeStep> take_over_steps(const TerminalStrings& s) {
  using namespace keyboard_modes;
  return {
      // The picture is cleared in the terminal's own colours before the user's
      // screen comes back: where rmcup does nothing (GNU screen, mosh) it would stay.
      {s.enter_screen, s.normal_colours + s.clear + s.leave_screen},
      {s.enter_keypad, s.leave_keypad},
      {"", s.show_cursor},  // the renderer hides it while it draws
      {s.cursor_style, s.own_cursor_style},
      {std::string(kOn), std::string(kOff)},
  };
}

std::string take_bytes(const std::vector<TakeStep>& steps) {
  std::string bytes;
  for (const TakeStep& step : steps) bytes += step.take;
  return bytes;
}

std::string give_bytes(const std::vector<TakeStep>& steps) {
  std::string bytes;
  for (auto step = steps.rbegin(); step != steps.rend(); ++step) bytes += step->give;
  return bytes;
}

std::string orphaned(const char* how) {
  return std::string(how) +
         " in the background of a process group that no shell will bring to the foreground; "
         "start it in the foreground";
}

std::unique_ptr<Takeover> Takeover::take(std::unique_ptr<Tty> tty, TerminalStrings strings,
                                                       std::string& error) {
  std::unique_ptr<Takeover> takeover(new Takeover(std::move(tty), std::move(strings)));
  if (!takeover->take_over(error)) return nullptr;
  return takeover;
}

Takeover::Takeover(std::unique_ptr<Tty> tty, TerminalStrings strings)
    : tty_(std::move(tty)), strings_(std::move(strings)), steps_(take_over_steps(strings_)) {}

bool Takeover::take_over(std::string& error) {
  // A background job must not paint over the shell that owns the terminal.
  if (!tty_->wait_for_foreground(-1)) {
    error = orphaned("started");
    return false;
  }
  const std::string leave = give_bytes(steps_);
  if (!signals::install(tty_->fd(), tty_->user_modes(), leave, std::string(keyboard_modes::kKittyPop) + leave,
                        actions())) {
    error = std::string("cannot take over the terminal: ") + std::strerror(errno);
    return false;
  }
  taken_ = true;
  signals::arm();
  // The terminal may have gone since it was opened: then nothing of it is kept.
  if (!tty_->enter_program_modes()) {
    error = std::string("the terminal went away (") + std::strerror(errno) + ")";
    return false;
  }
  take_actions(tty_->fd());
  return true;
}

Takeover::~Takeover() {
  if (taken_) {
    signals::restore();
    signals::uninstall();
  }
  unload_terminal();
}

std::string Takeover::start_bytes(bool ask_colours) const {
  using namespace keyboard_modes;
  std::string bytes = take_bytes(steps_);
  bytes += kAskKitty;
  if (ask_colours) bytes += kAskColours;
  bytes += kAskAttributes;
  return bytes;
}

void Takeover::questions_sent() { signals::expect_answers(monotonic_ms() + kAnswerWaitMs); }

std::string_view Takeover::answered(bool kitty) {
  signals::answers_taken();
  if (!kitty || kitty_) return {};
  kitty_ = true;
  signals::use_kitty_leave(true);
  return keyboard_modes::kKittyPush;
}

bool Takeover::resume() {
  // Continued, perhaps in the background, perhaps with the shell's modes set
  // meanwhile: nothing is painted until the terminal is the program's again.
  if (!tty_->wait_for_foreground(signals::pipe_fd())) return false;
  signals::arm();
  tty_->enter_program_modes();
  take_actions(tty_->fd());
  return true;
}

std::string Takeover::resume_bytes() const {
  std::string bytes = take_bytes(steps_);
  if (kitty_) bytes += keyboard_modes::kKittyPush;
  return bytes;
}

}  // namespace console
