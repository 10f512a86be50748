/*
 * Reads a terminal's key strings in a forked child and brings them back through a pipe as plain
 * bytes, so a crash while loading the description ends only the child. The child loads, serializes
 * and writes; the parent collects until the pipe ends, reaps the child and decodes. If a step
 * fails, the result comes from the description already loaded in this process.
 */
#include "tests/support/child_key_context.h"

#include <curses.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <term.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <optional>
#include <string>
#include <utility>

#include "console/terminal/clock.h"
#include "console/terminal/terminfo_keys.h"

namespace child_key_context {

using console::Key;
using console::KeyContext;
using console::KeyString;
using console::load_key_context;
using console::monotonic_ms;

namespace {

// A key context as bytes through a pipe: the Backspace byte, then for each string
// its length (two bytes), its bytes, its key and its modifiers.
std::string serialized(const KeyContext& context) {
  std::string out(1, static_cast<char>(context.backspace));
  for (const KeyString& s : context.strings) {
    // The length travels in two bytes, so a longer string is left out rather than sent with a cut
    // length.
    if (s.bytes.size() > 0xFFFF) continue;
    // High byte first: a length of 300 goes out as 1 and 44.
    out += static_cast<char>(s.bytes.size() >> 8);
    out += static_cast<char>(s.bytes.size() & 0xFF);
    out += s.bytes;
    out += static_cast<char>(s.key);
    out += static_cast<char>(s.modifiers);
  }
  return out;
}

// Gives nothing for empty or cut-off input or an unknown key number, so a caller never gets half a
// context.
std::optional<KeyContext> deserialized(const std::string& in) {
  if (in.empty()) return std::nullopt;
  KeyContext context;
  context.backspace = static_cast<unsigned char>(in[0]);
  for (std::size_t i = 1; i < in.size();) {
    if (i + 2 > in.size()) return std::nullopt;
    const std::size_t n = static_cast<unsigned char>(in[i]) << 8 | static_cast<unsigned char>(in[i + 1]);
    i += 2;
    // The 2 stands for the key and modifier bytes that follow the string.
    if (i + n + 2 > in.size()) return std::nullopt;
    const int key = static_cast<unsigned char>(in[i + n]);
    if (key >= static_cast<int>(console::kKeyCount)) return std::nullopt;
    context.strings.push_back({in.substr(i, n), static_cast<Key>(key), static_cast<unsigned char>(in[i + n + 1])});
    i += n + 2;
  }
  return context;
}

// In the child: loads the description with its extended part and sends what it
// holds. Ends without running exit handlers, which belong to the parent.
[[noreturn]] void send_key_context(const std::string& term, int fd, int out) {
  // A fork inherits the parent's handlers; with the defaults back, a crash ends the child by its
  // signal without running the parent's code.
  for (int sig = 1; sig < NSIG; ++sig) std::signal(sig, SIG_DFL);
  // Has to come before setupterm, which loads the description by this setting.
  use_extended_names(TRUE);
  int status = 0;
  if (setupterm(term.c_str(), fd, &status) != OK) _exit(1);
  const std::string bytes = serialized(load_key_context());
  for (std::size_t sent = 0; sent < bytes.size();) {
    const ssize_t w = ::write(out, bytes.data() + sent, bytes.size() - sent);
    if (w <= 0) _exit(1);
    sent += static_cast<std::size_t>(w);
  }
  _exit(0);
}

// What the child sent, when it ended well within the bound.
std::optional<std::string> receive(pid_t child, int in) {
  std::string got;
  // One deadline covers the whole transfer: each poll gets only the time left, so a slow trickle
  // of bytes cannot extend it.
  const long long deadline = monotonic_ms() + 1000;
  bool ended = false;
  while (!ended) {
    const long long left = deadline - monotonic_ms();
    pollfd fd{in, POLLIN, 0};
    if (left <= 0 || ::poll(&fd, 1, static_cast<int>(left)) == 0) break;
    char buffer[4096];
    const ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ended = true;
    else got.append(buffer, static_cast<std::size_t>(n));
  }
  // Without the kill, waitpid below would wait for a child that may be stuck.
  if (!ended) ::kill(child, SIGKILL);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // Bytes from a child that crashed or exited with an error are dropped, even if the pipe ended
  // normally.
  if (!ended || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return got;
}

}  // namespace

KeyContext read(const std::string& term, int fd) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) == 0) {
    const pid_t child = ::fork();
    if (child == 0) {
      ::close(ends[0]);
      send_key_context(term, fd, ends[1]);
    }
    ::close(ends[1]);
    // The parent's write end is closed by now; if it were still open, read would never report the
    // end of the pipe.
    std::optional<std::string> got;
    if (child > 0) got = receive(child, ends[0]);
    ::close(ends[0]);
    if (got)
      if (std::optional<KeyContext> context = deserialized(*got)) return std::move(*context);
  }
  return load_key_context();
}

}  // namespace child_key_context
