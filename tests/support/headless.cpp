/*
 * Plays the console's part from memory: key reads take from a scripted queue, standard input comes
 * from a string, and screens, pauses and writes are recorded for the test. The text helpers turn a
 * screen's CP866 bytes into UTF-8 for comparisons and failure messages.
 */
#include "tests/support/headless.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "console/cp866.h"

namespace console {

int HeadlessBackend::read_key(const Screen& screen) {
  present(screen);
  // Recorded before the queue is checked, so the wait that finds no key is counted: with one key
  // scripted, the message names key wait 2.
  key_waits.push_back(screen);
  // Runs before the check too, so the hook can still add the key this wait takes.
  if (on_key_wait) on_key_wait(screen);
  if (keys.empty())
    throw ScriptExhausted("the script has no key left for key wait " +
                          std::to_string(key_waits.size()) + "; the screen was:\n" +
                          screen_text(screen));
  const int code = keys.front();
  keys.pop_front();
  return code;
}

void HeadlessBackend::pause(const Screen& screen, int ms) {
  present(screen);
  pauses.push_back(ms);
}

void HeadlessBackend::present(const Screen& screen) {
  last_shown = screen;
}

std::size_t HeadlessBackend::read_stdin(char* buffer, std::size_t n, int& error) {
  const std::size_t count = std::min(n, input.size() - input_pos_);
  input.copy(buffer, count, input_pos_);
  input_pos_ += count;
  // The error is set only when no bytes were copied, so all of the input is delivered before a
  // failure shows.
  if (count == 0) error = input_error;
  return count;
}

int HeadlessBackend::write_stdout(std::string_view bytes) {
  // The size is noted before the error check, so failed writes are listed too, though their bytes
  // never reach output.
  output_writes.push_back(bytes.size());
  if (output_error != 0) return output_error;
  output.append(bytes);
  return 0;
}

int HeadlessBackend::open_device() {
  if (device_error != 0) {
    errno = device_error;
    return -1;
  }
  // A real descriptor, so that tests can count what the program keeps open.
  const int fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  if (fd >= 0) devices.push_back(fd);
  return fd;
}

void HeadlessBackend::close_device(int fd) { ::close(fd); }

void HeadlessBackend::type(std::string_view bytes) {
  // Through unsigned char, so bytes from 0x80 up become codes 128 to 255 and not negative numbers.
  for (char c : bytes) keys.push_back(static_cast<unsigned char>(c));
}

std::string cp866_to_utf8(std::string_view bytes) {
  std::string out;
  for (char b : bytes) out += to_utf8(kCp866[static_cast<unsigned char>(b)]);
  return out;
}

std::string row_text(const Screen& screen, int row) {
  std::string bytes;
  for (int x = 1; x <= kColumns; ++x) bytes += static_cast<char>(screen.cell(x, row).ch);
  return cp866_to_utf8(bytes);
}

std::string screen_text(const Screen& screen) {
  std::string text;
  for (int y = 1; y <= kRows; ++y) text += row_text(screen, y) + '\n';
  return text;
}


}  // namespace console
