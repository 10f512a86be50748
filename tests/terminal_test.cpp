// The terminal backend on a pseudo-terminal of 80x25: keys, pauses and modes as a
// program sees them through the backend interface.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>

#include "console/backend.h"
#include "console/screen.h"
#include "console/terminal.h"

namespace {

using Clock = std::chrono::steady_clock;

long ms_since(Clock::time_point t) {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count());
}

// The program's side: runs in a child whose controlling terminal is the pty, and
// reports in lines on `report`.
using ChildSide = std::function<void(console::Backend&, const console::Screen&, int report)>;

void say(int fd, const std::string& line) {
  const std::string text = line + "\n";
  [[maybe_unused]] const ssize_t n = ::write(fd, text.data(), text.size());
}

class PtyRun {
 public:
  explicit PtyRun(const ChildSide& child) {
    int pipe_ends[2];
    if (::pipe(pipe_ends) != 0) std::abort();
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ == 0) {
      ::close(pipe_ends[0]);
      ::setenv("TERM", "xterm-256color", 1);
      std::string error;
      {
        auto backend = console::open_terminal(error);
        if (!backend) {
          say(pipe_ends[1], "error " + error);
          ::_exit(2);
        }
        console::Screen screen;
        screen.write("screen");
        child(*backend, screen, pipe_ends[1]);
      }
      say(pipe_ends[1], "done");
      ::_exit(0);
    }
    ::close(pipe_ends[1]);
    report_ = pipe_ends[0];
  }

  ~PtyRun() {
    ::close(master_);
    ::close(report_);
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }

  // The next report line; the terminal's output is drained meanwhile. Empty after 5 s.
  std::string next_line() {
    const auto start = Clock::now();
    while (ms_since(start) < 5000) {
      const auto end = reported_.find('\n');
      if (end != std::string::npos) {
        std::string line = reported_.substr(0, end);
        reported_.erase(0, end + 1);
        return line;
      }
      pollfd fds[2] = {{report_, POLLIN, 0}, {master_, POLLIN, 0}};
      if (::poll(fds, 2, 100) <= 0) continue;
      char buffer[8192];
      if (fds[1].revents & POLLIN) {
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n > 0) output_.append(buffer, static_cast<std::size_t>(n));
      }
      if (fds[0].revents & (POLLIN | POLLHUP)) {
        const ssize_t n = ::read(report_, buffer, sizeof buffer);
        if (n <= 0) return {};
        reported_.append(buffer, static_cast<std::size_t>(n));
      }
    }
    return {};
  }

  void type(const std::string& bytes) {
    [[maybe_unused]] const ssize_t n = ::write(master_, bytes.data(), bytes.size());
  }

  // The child's exit status, or -1 when it did not end normally within 5 s.
  int wait_exit() {
    const auto start = Clock::now();
    while (ms_since(start) < 5000) {
      next_line();  // keeps the terminal drained
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
    }
    return -1;
  }

  const std::string& output() const { return output_; }

 private:
  pid_t pid_ = -1;
  int master_ = -1;
  int report_ = -1;
  std::string reported_, output_;
};

std::string key_line(console::Backend& b, const console::Screen& s) {
  return std::to_string(b.read_key(s));
}

TEST(Terminal, KeysTypedDuringAPauseComeOutInOrderAfterIt) {
  PtyRun run([](console::Backend& b, const console::Screen& s, int report) {
    say(report, "ready");
    const auto start = Clock::now();
    b.pause(s, 300);
    say(report, "paused " + std::to_string(ms_since(start)));
    std::string keys;
    for (int i = 0; i < 8; ++i) keys += key_line(b, s) + " ";
    say(report, keys);
  });
  ASSERT_EQ(run.next_line(), "ready");
  // Enter, Backspace, Ctrl-C, Ctrl-Z, Right, a Cyrillic letter, in one burst.
  run.type("a\r\x7f\x03\x1a\x1b[CЖ");
  const std::string paused = run.next_line();
  ASSERT_EQ(paused.rfind("paused ", 0), 0u) << paused;
  EXPECT_GE(std::stol(paused.substr(7)), 295);
  EXPECT_EQ(run.next_line(), "97 13 8 3 26 0 77 134 ") << "Ж is CP866 0x86";
  EXPECT_EQ(run.next_line(), "done");
  EXPECT_EQ(run.wait_exit(), 0);
}

TEST(Terminal, LoneEscapeArrivesAfterTheShortDelayAndSequencesDoNotSplit) {
  PtyRun run([](console::Backend& b, const console::Screen& s, int report) {
    say(report, "ready");
    say(report, key_line(b, s));
    std::string keys;
    for (int i = 0; i < 3; ++i) keys += key_line(b, s) + " ";
    say(report, keys);
  });
  ASSERT_EQ(run.next_line(), "ready");
  const auto sent = Clock::now();
  run.type("\x1b");
  EXPECT_EQ(run.next_line(), "27");
  const long waited = ms_since(sent);
  EXPECT_GE(waited, 45) << "Esc must wait for the rest of a sequence";
  EXPECT_LT(waited, 1000) << "Esc must not wait ncurses' whole second";
  run.type("\x1b[Ax");
  EXPECT_EQ(run.next_line(), "0 72 120 ");
  EXPECT_EQ(run.next_line(), "done");
  EXPECT_EQ(run.wait_exit(), 0);
}

TEST(Terminal, TheControllingTerminalIsTheConsoleInRawMode) {
  PtyRun run([](console::Backend& b, const console::Screen& s, int report) {
    termios raw{};
    ::tcgetattr(0, &raw);
    const bool keys_raw = !(raw.c_lflag & (ICANON | ISIG | ECHO)) && !(raw.c_iflag & IXON);
    say(report, std::string(b.stdin_is_console() ? "in " : "") +
                    (b.stdout_is_console() ? "out " : "") + (keys_raw ? "raw" : "cooked"));
    b.present(s);
  });
  const std::string line = run.next_line();
  EXPECT_EQ(line, "in out raw");
  EXPECT_EQ(run.next_line(), "done");
  EXPECT_EQ(run.wait_exit(), 0);
  // The first screen reached the terminal, on the alternate screen, and was left again.
  EXPECT_NE(run.output().find("screen"), std::string::npos);
  EXPECT_NE(run.output().find("\x1b[?1049h"), std::string::npos);
  EXPECT_NE(run.output().rfind("\x1b[?1049l"), std::string::npos);
  EXPECT_GT(run.output().rfind("\x1b[?1049l"), run.output().find("screen"));
}

}  // namespace
