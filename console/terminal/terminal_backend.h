// The terminal backend's parts, shared by the files that implement it: terminal.cpp
// (taking the terminal over, drawing and writing, signals), terminal_input.cpp (what the
// terminal sends: keys, answers, the interrupt) and terminal_waits.cpp (waiting for
// keys, pauses and the standard streams).
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "console/backend.h"
#include "console/terminal/keys.h"
#include "console/terminal/renderer.h"
#include "console/terminal/takeover.h"
#include "console/terminal/signals.h"
#include "console/terminal/type_ahead.h"

namespace console {

class TerminalBackend final : public Backend {
 public:
  // `ask_colours`: ask the terminal whether it takes more colours than `caps` use.
  // With `key_strings_later`, `keys` has no strings yet: the description's are taken
  // once the first picture is out, or when a key is decoded before that.
  TerminalBackend(std::unique_ptr<Takeover> takeover, TerminalCaps&& caps, KeyContext keys, bool ask_colours,
                  bool key_strings_later = false);

  int read_key(const Screen& screen) override;
  int read_line_key(const Screen& screen) override;
  void pause(const Screen& screen, int ms) override;
  void present(const Screen& screen) override {
    presented_ = &screen;
    handle_signals(screen);
    draw(screen);
  }

  bool stdin_is_console() override;
  bool stdout_is_console() override;
  std::size_t read_stdin(char* buffer, std::size_t n, int& error) override;
  int write_stdout(std::string_view bytes) override;
  int open_device() override;
  void close_device(int fd) override;
  void interrupt() override;
  void on_failing_end(std::function<void()> flush) override { flush_ = std::move(flush); }

 private:
  enum class Wait { Key, Stream, Signal, Timeout };

  // Ends the program on a failure it cannot run on after: what is written is
  // flushed, the terminal given back, `line` said.
  [[noreturn]] void end_failing(const std::string& line);
  [[noreturn]] void fail(const char* what, int error);
  void query_size();
  void draw(const Screen& screen);
  void draw_notice();
  void send(const std::string& bytes);
  // All of `bytes`, waiting where a non-blocking descriptor is full; or the errno
  // of the write that failed.
  int write_fully(int fd, std::string_view bytes);
  void handle_signals(const Screen& screen);
  void resume();
  // Waits until `due_ns` on the monotonic clock (0: no end) for a signal, keys or
  // `stream_fd`; keys that come are read and queued. `interrupts`: the interrupt
  // key ends this wait.
  Wait wait(const Screen& screen, long long due_ns, bool interrupts, int stream_fd = -1, short stream_events = 0);
  // Pre: poll reported the terminal with `revents`.
  void take_typed(short revents, bool interrupts);
  DecodedKey decode(std::span<const unsigned char> bytes, bool at_end);
  std::size_t decode_typed(bool at_end, bool interrupts);
  void take_reply(const Reply& reply);
  // No more answers are awaited; `kitty`: the protocol answered among them.
  // Returns what pushes its mode, to send on the program's screen.
  std::string_view close_questions(bool kitty);
  void take_256_colours();
  void queue_key(TypedKey key, bool& dropped);
  void drop_typed();
  // The queued keys up to the last interrupt among them, that one too.
  void drop_through_interrupt();
  bool is_interrupt(TypedKey key) const { return !key.extended && key.code == interrupt_code_; }
  std::optional<TypedKey> next_queued();
  void take_key_strings();
  const Screen& last_screen() const { return presented_ ? *presented_ : blank_screen(); }
  static const Screen& blank_screen();

  bool fits() const { return rows_ >= kRows && columns_ >= kColumns; }
  int fd() const { return takeover_->tty().fd(); }

  // First, so that it goes last: it gives the terminal back.
  std::unique_ptr<Takeover> takeover_;
  KeyContext keys_;  // what the key decoder knows of this terminal and locale
  bool key_strings_later_ = false;  // the description's key strings are still to be taken
  Renderer renderer_;
  std::string enter_;  // what takes the terminal over, sent before the next picture
  bool notice_shown_ = false;
  int rows_ = 0, columns_ = 0;

  const Screen* presented_ = nullptr;  // to paint again while a stream is awaited
  // Bytes read: the start of a key whose rest has not come yet, and when its first
  // byte came (a lone Esc waits from then, whatever wakes the program meanwhile).
  std::string partial_;
  long long partial_since_ns_ = 0;
  KeyState key_state_;     // what the decoder was in the middle of
  int partial_wait_ms_ = -1;  // how long partial_ (or key_state_) may wait for more; -1: no end
  // The start-up questions: asked until the device attributes answer, more colours
  // taken once, the kitty protocol's answer kept until the set is closed.
  bool asking_ = true;
  bool questions_sent_ = false;
  bool kitty_answered_ = false;
  bool may_recolour_ = false;
  // What each byte alone makes, once asked: a key or nothing whatever follows, or
  // (Unknown left) the start of more. Small, as it is filled at the start.
  struct SingleByte {
    enum class Is : unsigned char { Unknown, Asked, Key, Nothing } is = Is::Unknown;
    bool extended = false;
    unsigned char code = 0;
  };
  std::array<SingleByte, 256> single_bytes_{};
  TypeAhead queued_;
  std::size_t interrupts_queued_ = 0;
  int interrupt_code_ = 3;  // the key the tty's interrupt character makes; -1: none
  bool line_read_ = false;
  std::optional<int> scan_code_;
  long long pause_due_ns_ = 0;  // when the last pause was due to end, on the monotonic clock
  std::function<void()> flush_;  // of the session's standard output, before a failing end
  std::size_t cooked_left_ = 0;  // bytes still to read that the tty cooked before the take-over
};

}  // namespace console
