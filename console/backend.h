// What the console operations need from the world: a place to show the screen,
// keys, standard input and output, and the console device. The terminal and the
// headless test backend implement it; the program never sees which one runs.
//
// Failures, in the whole console layer, come in two kinds. What the program runs on
// after (a standard stream that fails) is an errno value, 0 for none, as the C
// library gives it: the session keeps the first of each stream and names it at the
// end. What stops the start (no terminal, an unknown one) is one line for the user
// in `std::string& error`, beside a false or an empty result.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

#include "console/screen.h"

namespace console {

class Backend {
 public:
  virtual ~Backend() = default;

  // Shows the screen, then waits for one key code 0 to 255. An extended key
  // arrives as two calls: 0, then its scan code.
  virtual int read_key(const Screen& screen) = 0;
  // Shows the screen, then sleeps.
  virtual void pause(const Screen& screen, int ms) = 0;
  // Shows the screen without waiting (before a line read from a file, at the end).
  virtual void present(const Screen& screen) = 0;

  // Whether standard input and output are this console.
  virtual bool stdin_is_console() = 0;
  virtual bool stdout_is_console() = 0;
  // Standard input when it is not the console: up to n bytes, 0 at its end. A read
  // that fails also gives 0, and sets `error` to its errno.
  virtual std::size_t read_stdin(char* buffer, std::size_t n, int& error) = 0;
  // Standard output when it is not the console: all of `bytes`, or the errno of the
  // write that failed.
  virtual int write_stdout(std::string_view bytes) = 0;

  // Opens the console device for reading and writing: a descriptor, or -1 with errno set.
  virtual int open_device() = 0;
  virtual void close_device(int fd) = 0;
  // A key for a line read, where the interrupt key ends the wait however many keys
  // were typed before it, as at a terminal's own line read.
  virtual int read_line_key(const Screen& screen) { return read_key(screen); }
  // A failure the program cannot run on after ends it from inside the backend, with
  // status 1: `flush` runs first, so that nothing written is lost. Empty: nothing.
  virtual void on_failing_end(std::function<void()> flush) { (void)flush; }

  // The interrupt key was typed at a line read: do what the system does with it.
  // Returns only where the interrupt signal is ignored; the read then goes on.
  virtual void interrupt() = 0;
};

}  // namespace console
