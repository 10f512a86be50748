/*
 * Keeps one file-wide State, which a Session creates and end() destroys, and routes the console
 * calls through it. Drawing changes only the Screen model; key reads, pauses and blocking input
 * hand that model to the backend. printf goes either to the screen or to a buffer for standard
 * output, depending on what standard output is. Standard input likewise comes as edited lines or
 * as raw chunks. Calls need a live Session, except close_device and end, which do nothing without
 * one.
 */
#include "console/console.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "console/backend.h"
#include "console/line_editor.h"

namespace console {

namespace {

// The callbacks capture this, so a State must stay at one address for its whole life.
struct State {
  explicit State(Backend& b)
      : backend(b),
        input(b.stdin_is_console() ? InputStream::from_lines([this] { return typed_line(); })
                                   : InputStream::from_chunks([this](char* buf, std::size_t n) {
                                       return read_chunk(buf, n);
                                     })),
        output([this](std::string_view bytes) { note("standard output", backend.write_stdout(bytes)); }),
        output_is_console(b.stdout_is_console()) {
    b.on_failing_end([this] { output.flush(); });
  }

  std::optional<std::string> typed_line() {
    for (;;) {
      EditedLine line = edit_line(screen, [this] { return backend.read_line_key(screen); }, last_line);
      if (line.end == LineEnd::EndOfInput) return std::nullopt;
      if (line.end == LineEnd::Enter) {
        // Taken before the move below gives the text away, and without its line feed: "dir\n"
        // leaves "dir" as the next template.
        last_line.assign(line.text, 0, line.text.size() - 1);
        return std::move(line.text);
      }
      // Where the interrupt is ignored the line starts again, as a terminal drops
      // the line typed so far.
      backend.interrupt();
    }
  }

  std::size_t read_chunk(char* buffer, std::size_t n) {
    backend.present(screen);  // a read may block
    int error = 0;
    const std::size_t got = backend.read_stdin(buffer, n, error);
    note("standard input", error);
    return got;
  }

  // Keeps the first error of each stream.
  void note(const char* stream, int error) {
    if (error == 0) return;
    const std::string line = std::string(stream) + ": " + std::strerror(error);
    // A match at position 0 means this stream has already failed, so a later error is dropped even
    // if its text differs.
    for (const std::string& known : failures)
      if (known.rfind(stream, 0) == 0) return;
    failures.push_back(line);
  }

  Backend& backend;
  std::vector<std::string> failures;
  std::vector<int> devices;  // open, from open_device
  Screen screen;
  std::string last_line;  // the template of the console's line editing
  InputStream input;
  BlockBuffer output;
  bool output_is_console;
};

std::unique_ptr<State> state;

Screen& screen() { return state->screen; }

// The first pass consumes a copy of the arguments, since a long text needs them again. A length of
// 255 still fits the small buffer with its terminator; 256 takes the second pass. A formatting
// error gives an empty string.
std::string format(const char* fmt, va_list args) {
  va_list copy;
  va_copy(copy, args);
  char small[256];
  const int n = std::vsnprintf(small, sizeof small, fmt, copy);
  va_end(copy);
  if (n < 0) return {};
  if (static_cast<std::size_t>(n) < sizeof small) return std::string(small, static_cast<std::size_t>(n));
  std::string big(static_cast<std::size_t>(n) + 1, '\0');
  std::vsnprintf(big.data(), big.size(), fmt, args);
  big.resize(static_cast<std::size_t>(n));
  return big;
}

}  // namespace

Session::Session(Backend& backend) { state = std::make_unique<State>(backend); }

Session::~Session() { end(); }

std::vector<std::string> Session::end() {
  if (!state) return {};
  // Flushed before the failures are moved out, so that an error in this last write is still
  // reported.
  state->output.flush();
  // The callback points into the State, so it has to go before the reset below.
  state->backend.on_failing_end({});
  state->backend.present(state->screen);
  for (int fd : state->devices) state->backend.close_device(fd);
  std::vector<std::string> failures = std::move(state->failures);
  state.reset();
  return failures;
}

void window(int left, int top, int right, int bottom) { screen().window(left, top, right, bottom); }
void clrscr() { screen().clrscr(); }
void gotoxy(int x, int y) { screen().gotoxy(x, y); }
void textcolor(int color) { screen().textcolor(color); }
void textbackground(int color) { screen().textbackground(color); }
void cputs(const char* text) { screen().write(text); }

int cprintf(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  const std::string text = format(fmt, args);
  va_end(args);
  screen().write(text);
  return static_cast<int>(text.size());
}

int printf(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  const std::string text = format(fmt, args);
  va_end(args);
  if (!state->output_is_console) {
    state->output.write(text);
  } else {
    // The console turns a line feed into carriage return and line feed.
    for (char c : text) {
      // The added carriage return is not counted in the result: "a\n" puts three characters and
      // returns 2.
      if (c == '\n') screen().put('\r');
      screen().put(static_cast<unsigned char>(c));
    }
  }
  return static_cast<int>(text.size());
}

int getch() { return state->backend.read_key(state->screen); }

void delay(unsigned ms) { state->backend.pause(state->screen, static_cast<int>(ms)); }

void _setcursortype(int type) { screen().set_cursor_visible(type != 0); }

int open_device() {
  const int fd = state->backend.open_device();
  if (fd >= 0) state->devices.push_back(fd);
  return fd;
}

void close_device(int fd) {
  if (!state) return;
  auto& devices = state->devices;
  const auto held = std::find(devices.begin(), devices.end(), fd);
  if (held == devices.end()) return;
  state->backend.close_device(fd);
  // Forgotten once closed, so neither a repeated call nor end() closes the same number again.
  devices.erase(held);
}

InputStream& standard_input() { return state->input; }

}  // namespace console
