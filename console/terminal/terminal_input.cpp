// What the terminal sends, as it arrives: keys for the queue, answers for the
// questions asked at the start, and the interrupt.
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>

#include "console/terminal/answers.h"
#include "console/terminal/clock.h"
#include "console/terminal/colours.h"
#include "console/terminal/terminal_backend.h"

namespace console {

namespace {

// A sequence longer than this is not coming whole: decode what there is.
constexpr std::size_t kLongestPartial = 256;

}  // namespace

// The one place where the key decoder is called. Outside a sequence, a byte that
// alone makes a key (the decoder wanted nothing after it) makes that key whatever
// follows, so that answer is kept: a flood of plain keys then costs no search of
// the description's strings for each byte.
DecodedKey TerminalBackend::decode(std::span<const unsigned char> bytes, bool at_end) {
  take_key_strings();  // a key may come before the first picture is out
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
    queue_key(typed, dropped);
    // Returns only where SIGINT is ignored; the keys typed after it are read on.
    if (interrupts && is_interrupt(typed)) interrupt();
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

// What the terminal said to the questions asked at the start. Answers after the
// device attributes are no one's: the program asked once, and the attributes
// come last.
void TerminalBackend::take_256_colours() {
  if (!may_recolour_) return;
  may_recolour_ = false;
  renderer_.change_colours(vga_256_colours());
  if (presented_ != nullptr) draw(*presented_);
}

void TerminalBackend::take_reply(const Reply& reply) {
  if (!asking_) return;
  switch (reply.kind) {
    case Reply::Kind::KeyboardFlags: kitty_answered_ = true; break;
    case Reply::Kind::Capability:
      if (says_256_colours(reply)) take_256_colours();
      break;
    case Reply::Kind::PaletteColour:
      if (reply.number == 255) take_256_colours();
      break;
    case Reply::Kind::PrimaryAttributes: {
      // The kitty protocol counts only as an answer of this set: a forged or late
      // one, on a terminal that never closes it, does not switch the keys.
      const std::string_view push = close_questions(kitty_answered_);
      if (!push.empty()) write_fully(fd(), push);
      break;
    }
    case Reply::Kind::None: break;
  }
}

std::string_view TerminalBackend::close_questions(bool kitty) {
  asking_ = false;
  keys_.awaiting = KeyContext::Awaiting::Nothing;
  const std::string_view push = takeover_->answered(kitty);
  if (!push.empty()) keys_.kitty = true;
  return push;
}

void TerminalBackend::drop_through_interrupt() {
  while (interrupts_queued_ > 0) next_queued();
}

void TerminalBackend::interrupt() {
  // What the terminal's driver does with its interrupt character: the keys typed
  // before it dropped and SIGINT to the foreground job, where each process's
  // disposition decides, this one's too. Keys typed after it are kept, as the
  // driver keeps them: a slow or busy program must not lose them.
  drop_through_interrupt();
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
  // Queued before the program took the terminal, the bytes were cooked: Enter
  // became LF there.
  for (ssize_t i = 0; cooked_left_ > 0 && i < got; ++i, --cooked_left_)
    if (buffer[i] == '\n') buffer[i] = '\r';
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

}  // namespace console
