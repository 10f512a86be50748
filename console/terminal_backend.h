// The terminal backend's parts, shared by the files that implement it: terminal.cpp
// (taking the terminal over, drawing, signals) and terminal_waits.cpp (waiting for
// keys, pauses and the standard streams).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "console/backend.h"
#include "console/keys.h"
#include "console/renderer.h"
#include "console/signals.h"
#include "console/terminfo.h"
#include "console/tty.h"

namespace console {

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

// The description setupterm loaded, for as long as the backend lives.
struct LoadedDescription {
  LoadedDescription() = default;
  LoadedDescription(const LoadedDescription&) = delete;
  LoadedDescription& operator=(const LoadedDescription&) = delete;
  ~LoadedDescription() { unload_terminal(); }
};

class TerminalBackend final : public Backend {
 public:
  TerminalBackend(std::unique_ptr<Tty> tty, TerminalStrings strings, TerminalCaps caps, KeyContext keys);

  int read_key(const Screen& screen) override;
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
  [[noreturn]] void interrupt() override { signals::end_by(SIGINT); }

 private:
  enum class Wait { Key, Stream, Signal, Timeout };

  void query_size();
  void draw(const Screen& screen);
  void draw_notice();
  void send(const std::string& bytes);
  // All of `bytes`, waiting where a non-blocking descriptor is full; or the errno
  // of the write that failed.
  int write_fully(int fd, std::string_view bytes);
  void handle_signals(const Screen& screen);
  void resume();
  Wait wait(const Screen& screen, int timeout_ms, int stream_fd = -1, short stream_events = 0);
  void take_typed(short revents, bool watch_interrupt);
  bool holds_interrupt() const;
  const Screen& last_screen() const { return presented_ ? *presented_ : blank_; }

  bool fits() const { return rows_ >= kRows && columns_ >= kColumns; }

  std::unique_ptr<Tty> tty_;
  LoadedDescription description_;
  TerminalStrings strings_;
  KeyContext keys_;  // what the key decoder knows of this terminal and locale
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

}  // namespace console
