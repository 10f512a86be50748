// A backend for tests: keys and standard input from a script, pauses recorded
// instead of slept, and the screen kept at every key wait.
#pragma once

#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/backend.h"

namespace console {

// Raised when the program wants a key the script does not have.
struct ScriptExhausted : std::runtime_error {
  using std::runtime_error::runtime_error;
};
// Raised where the terminal would end the program by the interrupt signal.
struct Interrupted : std::runtime_error {
  Interrupted() : std::runtime_error("interrupt key at a line read") {}
};

class HeadlessBackend : public Backend {
 public:
  // Key codes as getch returns them (extended keys as 0 then the scan code).
  std::deque<int> keys;
  // Standard input when it is not the console.
  std::string input;
  bool input_is_console = false;
  bool output_is_console = true;
  int device_error = 0;  // when not 0, opening the console device fails with it
  int input_error = 0;   // when not 0, reading past `input` fails with it
  int output_error = 0;  // when not 0, every write to standard output fails with it

  // What happened, for the test to look at.
  std::vector<int> pauses;        // milliseconds, in order
  std::vector<Screen> key_waits;  // the screen as it stood at each key wait
  std::string output;             // what reached standard output's file
  std::vector<std::size_t> output_writes;  // the size of each write to it, in order
  std::vector<int> devices;       // descriptors handed out by open_device; the program closes them
  Screen last_shown;
  // Called at every key wait before the key is taken, with the screen as shown.
  std::function<void(const Screen&)> on_key_wait;

  int read_key(const Screen& screen) override;
  void pause(const Screen& screen, int ms) override;
  void present(const Screen& screen) override;
  bool stdin_is_console() override { return input_is_console; }
  bool stdout_is_console() override { return output_is_console; }
  std::size_t read_stdin(char* buffer, std::size_t n, int& error) override;
  int write_stdout(std::string_view bytes) override;
  int open_device() override;
  void close_device(int fd) override;
  [[noreturn]] void interrupt() override { throw Interrupted(); }

  // Appends keys: plain text as its bytes (CP866), "\r" for Enter.
  void type(std::string_view bytes);
  void key(int code) { keys.push_back(code); }
  void extended(int scan) {
    keys.push_back(0);
    keys.push_back(scan);
  }

 private:
  std::size_t input_pos_ = 0;
};

// Reading the screen in tests.
std::string cp866_to_utf8(std::string_view bytes);  // as a PC screen shows them
std::string row_text(const Screen& screen, int row);  // UTF-8, as the PC shows it
std::string screen_text(const Screen& screen);        // all 25 rows, each ending in '\n'

}  // namespace console
