// The terminal backend on a pseudo-terminal of 80x25: keys, pauses and modes as a
// program sees them through the backend interface.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/backend.h"
#include "console/console.h"
#include "console/screen.h"
#include "console/terminal/terminal.h"
#include "tests/support/vt.h"

#include "tests/sanitizers.h"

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

// The environment of the child beyond TERM, as name and value.
using Environment = std::vector<std::pair<std::string, std::string>>;

class PtyRun {
 public:
  // `prepare` runs in the child before the terminal is opened.
  explicit PtyRun(const ChildSide& child, int rows = 25, int columns = 80, const Environment& env = {},
                  const std::function<void()>& prepare = {}) {
    int pipe_ends[2];
    if (::pipe(pipe_ends) != 0) std::abort();
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ == 0) {
      ::close(pipe_ends[0]);
      ::setenv("TERM", "xterm-256color", 1);
      for (const auto& [name, value] : env) ::setenv(name.c_str(), value.c_str(), 1);
      std::string error;
      if (prepare) prepare();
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
      // The question to answer may have come before the wait began.
      if (answer_ && !answered_ && output_.find("\x1b[c") != std::string::npos) {
        type("\x1b[?62c");
        answered_ = true;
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

  // The next report line, the child's last, once the terminal has answered the
  // program's questions as a terminal does, so that its way out does not wait
  // out the bound for an answer. Not for a test of what the program does when
  // no answer comes.
  std::string last_line_answered() {
    answer_ = true;
    std::string line = next_line();
    answer_ = false;
    return line;
  }

  // Whatever the terminal still holds once the child is gone.
  void drain() {
    char buffer[8192];
    pollfd fd{master_, POLLIN, 0};
    while (::poll(&fd, 1, 0) > 0) {
      const ssize_t n = ::read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      output_.append(buffer, static_cast<std::size_t>(n));
    }
  }

  // Resizes the terminal; its programs get SIGWINCH.
  void resize(int rows, int columns) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    ::ioctl(master_, TIOCSWINSZ, &size);
  }

  void type(const std::string& bytes) {
    [[maybe_unused]] const ssize_t n = ::write(master_, bytes.data(), bytes.size());
  }

  // The child's wait status; -1 when it did not end within 5 s.
  int wait_status() {
    const auto start = Clock::now();
    while (ms_since(start) < 5000) {
      next_line();  // keeps the terminal drained
      int status = 0;
      if (::wait4(pid_, &status, WNOHANG, &usage_) == pid_) {
        pid_ = -1;
        drain();
        return status;
      }
    }
    return -1;
  }

  // The child's exit status, or -1 when it did not end normally within 5 s.
  int wait_exit() {
    const int status = wait_status();
    return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  const std::string& output() const { return output_; }
  pid_t pid() const { return pid_; }
  // The processor time the child used, once it has ended.
  long child_cpu_microseconds() const {
    return (usage_.ru_utime.tv_sec + usage_.ru_stime.tv_sec) * 1000000L + usage_.ru_utime.tv_usec +
           usage_.ru_stime.tv_usec;
  }

  // Writes all of `bytes` as typed keys, draining the terminal's output meanwhile
  // (a child that rings the bell must not block on a full pty).
  void type_all(const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
      pollfd fd{master_, POLLIN | POLLOUT, 0};
      if (::poll(&fd, 1, 1000) <= 0) continue;
      if (fd.revents & POLLIN) {
        char buffer[8192];
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n > 0) output_.append(buffer, static_cast<std::size_t>(n));
      }
      if (fd.revents & POLLOUT) {
        const ssize_t n = ::write(master_, bytes.data() + sent, std::min<std::size_t>(bytes.size() - sent, 4096));
        if (n > 0) sent += static_cast<std::size_t>(n);
      }
      if (fd.revents & (POLLHUP | POLLERR)) return;
    }
  }

 private:
  pid_t pid_ = -1;
  int master_ = -1;
  int report_ = -1;
  std::string reported_, output_;
  bool answer_ = false, answered_ = false;
  rusage usage_{};
};

long cpu_microseconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000000L + usage.ru_utime.tv_usec +
         usage.ru_stime.tv_usec;
}

std::string key_line(console::Backend& b, const console::Screen& s) {
  return std::to_string(b.read_key(s));
}

// vt52's cursor keys are Esc and a letter, which only its description makes keys
// of (elsewhere Esc A is Alt-A). The description's strings are read once the
// first picture is out; they must be there for the first key.
TEST(Terminal, TheDescriptionsKeyStringsAreThereForTheFirstKey) {
  PtyRun run(
      [](console::Backend& b, const console::Screen& s, int report) {
        say(report, "ready");
        std::string keys;
        for (int i = 0; i < 4; ++i) keys += key_line(b, s) + " ";
        say(report, keys);
      },
      25, 80, {{"TERM", "vt52"}});
  ASSERT_EQ(run.next_line(), "ready");
  run.type("\x1b" "A" "\x1b" "B");
  EXPECT_EQ(run.next_line(), "0 72 0 80 ") << "Up and Down, not Alt-A and Alt-B";
  EXPECT_EQ(run.last_line_answered(), "done");
  EXPECT_EQ(run.wait_exit(), 0);
}

TEST(Terminal, KeysTypedDuringAPauseComeOutInOrderAfterIt) {
  PtyRun run([](console::Backend& b, const console::Screen& s, int report) {
    say(report, "ready");
    const auto start = Clock::now();
    const long cpu_before = cpu_microseconds();
    b.pause(s, 300);
    const long cpu = cpu_microseconds() - cpu_before;
    say(report, "paused " + std::to_string(ms_since(start)));
    say(report, "cpu " + std::to_string(cpu));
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
  const std::string cpu = run.next_line();
  ASSERT_EQ(cpu.rfind("cpu ", 0), 0u) << cpu;
  EXPECT_LT(std::stol(cpu.substr(4)), 20000) << "a pause must sleep, not spin";
  EXPECT_EQ(run.next_line(), "97 13 8 3 26 0 77 134 ") << "Ж is CP866 0x86";
  EXPECT_EQ(run.last_line_answered(), "done");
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
  EXPECT_EQ(run.last_line_answered(), "done");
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
  EXPECT_EQ(run.last_line_answered(), "done");
  EXPECT_EQ(run.wait_exit(), 0);
  // The first screen reached the terminal, on the alternate screen, and was left again.
  EXPECT_NE(run.output().find("screen"), std::string::npos);
  EXPECT_NE(run.output().find("\x1b[?1049h"), std::string::npos);
  EXPECT_NE(run.output().rfind("\x1b[?1049l"), std::string::npos);
  EXPECT_GT(run.output().rfind("\x1b[?1049l"), run.output().find("screen"));
}

TEST(Terminal, CursorAndBellReachTheTerminal) {
  PtyRun run([](console::Backend& b, const console::Screen& shown, int) {
    console::Screen s = shown;
    s.set_cursor_visible(false);
    b.present(s);
    s.gotoxy(5, 3);
    s.set_cursor_visible(true);
    s.put(7);
    b.present(s);
    b.present(s);  // nothing new: no second bell
  });
  EXPECT_EQ(run.last_line_answered(), "done");
  EXPECT_EQ(run.wait_exit(), 0);
  const std::string& out = run.output();
  const std::size_t hidden = out.find("\x1b[?25l");
  ASSERT_NE(hidden, std::string::npos) << "cursor never hidden";
  EXPECT_EQ(std::count(out.begin(), out.end(), '\a'), 1) << "one bell";
  const std::size_t shown = out.find("\x1b[?25h", hidden);
  ASSERT_NE(shown, std::string::npos) << "cursor not shown";
  vt::Terminal terminal;
  terminal.feed(out.substr(0, shown));
  EXPECT_EQ(std::make_pair(terminal.cursor_row(), terminal.cursor_column()), std::make_pair(3, 5))
      << "row and column";
}

// The underline is asked for with the shown cursor wherever the terminal takes it,
// by its description or known by name, and the terminal's own shape is given back.
// A case each: each start waits the second a terminal that never answers costs.
struct CursorShapeCase {
  const char* term;
  const char* own;  // what gives the shape back; null: no shape is ever sent
};
void PrintTo(const CursorShapeCase& c, std::ostream* os) { *os << c.term; }

class CursorShapes : public testing::TestWithParam<CursorShapeCase> {};

TEST_P(CursorShapes, TheCursorsShapeIsSetWhereTheTerminalTakesIt) {
  const CursorShapeCase& c = GetParam();
  PtyRun run(
      [](console::Backend& b, const console::Screen& shown, int) {
        console::Screen s = shown;
        s.set_cursor_visible(true);
        b.present(s);
      },
      25, 80, {{"TERM", c.term}});
  EXPECT_EQ(run.last_line_answered(), "done") << c.term;
  EXPECT_EQ(run.wait_exit(), 0) << c.term;
  const std::string& out = run.output();
  const std::size_t underline = out.find("\x1b[3 q");
  if (!c.own) {
    EXPECT_EQ(out.find(" q"), std::string::npos) << c.term << ": " << testing::PrintToString(out);
    return;
  }
  ASSERT_NE(underline, std::string::npos) << c.term << ": no underline";
  EXPECT_GT(out.rfind(c.own), underline) << c.term << ": its own shape not given back";
}

INSTANTIATE_TEST_SUITE_P(Terminals, CursorShapes,
                         testing::Values(CursorShapeCase{"xterm-256color", "\x1b[2 q"},
                                         CursorShapeCase{"rxvt-unicode-256color", "\x1b[2 q"},
                                         CursorShapeCase{"xterm-kitty", "\x1b[0 q"},
                                         CursorShapeCase{"screen", nullptr},
                                         CursorShapeCase{"linux", nullptr}),
                         [](const testing::TestParamInfo<CursorShapeCase>& info) {
                           std::string name = info.param.term;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

TEST(Terminal, InterruptGivesTheTerminalBackAndDiesBySigint) {
  PtyRun run([](console::Backend& b, const console::Screen& s, int report) {
    b.present(s);
    say(report, "interrupting");
    b.interrupt();
  });
  EXPECT_EQ(run.next_line(), "interrupting");
  const int status = run.wait_status();
  ASSERT_NE(status, -1);
  ASSERT_TRUE(WIFSIGNALED(status)) << "ended by exit, status " << WEXITSTATUS(status);
  EXPECT_EQ(WTERMSIG(status), SIGINT);
  const std::string& out = run.output();
  ASSERT_NE(out.find("screen"), std::string::npos);
  EXPECT_NE(out.find("\x1b[?1049l", out.find("screen")), std::string::npos) << "screen not given back";
}

// Waits until the terminal on `fd` holds `count` typed bytes for the program, so
// that the program takes them in one read, however slowly the machine types them.
// False after 10 s.
bool typed_bytes_wait(int fd, int count) {
  for (int waited_ms = 0; waited_ms < 10000; ++waited_ms) {
    int queued = 0;
    if (::ioctl(fd, FIONREAD, &queued) != 0) return false;
    if (queued >= count) return true;
    ::usleep(1000);
  }
  return false;
}

// Where SIGINT is ignored, Ctrl-C drops the keys typed before it and keeps the
// ones typed after it, as a terminal's own interrupt does, even when all of them
// come to the program at once (it was busy, or the machine was).
struct InterruptCase {
  const char* name;
  std::string typed;
  const char* got;
};
void PrintTo(const InterruptCase& c, std::ostream* os) { *os << c.name; }

class IgnoredInterrupt : public testing::TestWithParam<InterruptCase> {};

TEST_P(IgnoredInterrupt, KeysTypedAfterItAreKeptAtALineRead) {
  const InterruptCase& c = GetParam();
  PtyRun run(
      [&c](console::Backend& b, const console::Screen&, int report) {
        console::Session session(b);
        say(report, "ready");
        if (!typed_bytes_wait(0, static_cast<int>(c.typed.size()))) say(report, "not all typed");
        const std::string_view line = console::standard_input().buffered();
        say(report, "line " + std::string(line.substr(0, line.find('\n'))));
      },
      25, 80, {}, [] { ::signal(SIGINT, SIG_IGN); });
  ASSERT_EQ(run.next_line(), "ready");
  run.type(c.typed);
  ASSERT_EQ(run.next_line(), std::string("line ") + c.got);
  EXPECT_EQ(run.last_line_answered(), "done");
  EXPECT_EQ(run.wait_exit(), 0);
}

TEST_P(IgnoredInterrupt, KeysTypedAfterItAreKeptAtAPipeRead) {
  const InterruptCase& c = GetParam();
  PtyRun run(
      [&c](console::Backend& b, const console::Screen& s, int report) {
        b.present(s);
        say(report, "ready");
        if (!typed_bytes_wait(1, static_cast<int>(c.typed.size()))) say(report, "not all typed");
        // The pipe has its byte already: the one wait that reads it reads the keys too.
        char buffer[16];
        int error = 0;
        if (b.read_stdin(buffer, sizeof buffer, error) != 1) say(report, "no byte from the pipe");
        std::string line;
        for (int key; (key = b.read_key(s)) != '\r';) line += static_cast<char>(key);
        say(report, "line " + line);
      },
      25, 80, {}, [] {
        ::signal(SIGINT, SIG_IGN);
        int pipe_ends[2];
        if (::pipe(pipe_ends) != 0 || ::write(pipe_ends[1], "x", 1) != 1) std::abort();
        ::dup2(pipe_ends[0], 0);
      });
  ASSERT_EQ(run.next_line(), "ready");
  run.type(c.typed);
  ASSERT_EQ(run.next_line(), std::string("line ") + c.got);
  EXPECT_EQ(run.last_line_answered(), "done");
  EXPECT_EQ(run.wait_exit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Terminal, IgnoredInterrupt,
                         testing::Values(InterruptCase{"in_a_number", "77\x03" "3\r", "3"},
                                         InterruptCase{"after_a_whole_line", "12\r\x03" "3\r", "3"},
                                         InterruptCase{"twice", "1\x03" "2\x03" "34\r", "34"}),
                         [](const testing::TestParamInfo<InterruptCase>& info) { return info.param.name; });

TEST(Terminal, AResizeDuringAPauseShowsTheNoticeAndThePauseRunsToItsEnd) {
  PtyRun run([](console::Backend& b, const console::Screen& s, int report) {
    b.present(s);
    say(report, "ready");
    const auto start = Clock::now();
    b.pause(s, 400);
    say(report, "paused " + std::to_string(ms_since(start)));
  });
  ASSERT_EQ(run.next_line(), "ready");
  run.resize(20, 60);
  const std::string paused = run.next_line();
  ASSERT_EQ(paused.rfind("paused ", 0), 0u) << paused;
  EXPECT_GE(std::stol(paused.substr(7)), 395);
  EXPECT_EQ(run.last_line_answered(), "done");
  EXPECT_EQ(run.wait_exit(), 0);
  EXPECT_NE(run.output().find("Need 80x25, now 60x20"), std::string::npos);
}

// The peak resident memory of a process, in kB.
long peak_kb_of(pid_t pid) {
  std::FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
  if (f == nullptr) return -1;
  char line[256];
  long kb = -1;
  while (std::fgets(line, sizeof line, f))
    if (std::sscanf(line, "VmHWM: %ld", &kb) == 1) break;
  std::fclose(f);
  return kb;
}

// The peak resident memory of this process, in kB.
long peak_kb() { return peak_kb_of(::getpid()); }

TEST(Terminal, AnUnsizedTerminalTakesItsSizeFromLinesAndColumns) {
  PtyRun run(
      [](console::Backend& b, const console::Screen& s, int) { b.present(s); }, 0, 0,
      {{"LINES", "25"}, {"COLUMNS", "80"}});
  EXPECT_EQ(run.last_line_answered(), "done");
  EXPECT_EQ(run.wait_exit(), 0);
  EXPECT_NE(run.output().find("screen"), std::string::npos);
  EXPECT_EQ(run.output().find("Need 80x25"), std::string::npos);
}

TEST(Terminal, AHugeTerminalCostsNoMemory) {
  PtyRun run([](console::Backend& b, const console::Screen& s, int report) {
    b.present(s);
    const long before = peak_kb();
    say(report, "ready");
    b.read_key(s);  // typed after the resize, so the resize is handled first
    b.present(s);
    say(report, "grew " + std::to_string(peak_kb() - before));
  });
  ASSERT_EQ(run.next_line(), "ready");
  run.resize(10000, 10000);
  run.type("x");
  const std::string grew = run.next_line();
  ASSERT_EQ(grew.rfind("grew ", 0), 0u) << grew;
  EXPECT_LT(std::stol(grew.substr(5)), 1024) << "kB more at 10000x10000";
  EXPECT_EQ(run.last_line_answered(), "done");
  EXPECT_EQ(run.wait_exit(), 0);
}

// A description may say Backspace sends ^H (vt220 does) where the emulator sends
// DEL, as the tty's erase character tells: DEL is Backspace then, ^H Ctrl-Backspace.
TEST(Terminal, BackspaceIsWhatTheTtyErasesWith) {
  PtyRun run(
      [](console::Backend& b, const console::Screen& s, int report) {
        say(report, "ready");
        std::string keys;
        for (int i = 0; i < 2; ++i) keys += key_line(b, s) + " ";
        say(report, keys);
      },
      25, 80, {{"TERM", "vt220"}});
  ASSERT_EQ(run.next_line(), "ready");
  run.type("\x7f\x08");
  EXPECT_EQ(run.next_line(), "8 127 ");
  EXPECT_EQ(run.last_line_answered(), "done");
  EXPECT_EQ(run.wait_exit(), 0);
}

// A FIFO of the description's name where ncurses does not look ($TERMINFO's hex
// directory) holds up nothing, and a damaged entry first in the search is passed
// over: the start goes on with the system's description, its extended part too
// (xterm-256color's Se gives the cursor's own style back at the end).
TEST(Terminal, TheStartPassesOverAFifoAndADamagedEntry) {
  std::string pattern = "/tmp/vemo-terminfo-start.XXXXXX";
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const std::string dir = pattern;
  std::string system;
  for (const char* path : {"/usr/share/terminfo/x/xterm-256color", "/lib/terminfo/x/xterm-256color"})
    if (FILE* f = std::fopen(path, "rb")) {
      char buffer[1000];
      system.assign(buffer, std::fread(buffer, 1, sizeof buffer, f));
      std::fclose(f);
      break;
    }
  ASSERT_EQ(system.size(), 1000u);
  ASSERT_EQ(::mkdir((dir + "/78").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir((dir + "/x").c_str(), 0755), 0);
  ASSERT_EQ(::mkfifo((dir + "/78/xterm-256color").c_str(), 0644), 0);
  FILE* damaged = std::fopen((dir + "/x/xterm-256color").c_str(), "wb");
  ASSERT_NE(damaged, nullptr);
  std::fwrite(system.data(), 1, system.size(), damaged);
  std::fclose(damaged);
  {
    PtyRun run([](console::Backend&, const console::Screen&, int report) { say(report, "ready"); }, 25, 80,
               {{"TERMINFO", dir}});
    EXPECT_EQ(run.next_line(), "ready") << "the start blocked or failed";
    EXPECT_EQ(run.last_line_answered(), "done");
    EXPECT_EQ(run.wait_exit(), 0);
    EXPECT_NE(run.output().find("\x1b[2 q"), std::string::npos) << "the extended part was not read";
  }
  for (const char* file : {"/78/xterm-256color", "/x/xterm-256color", "/78", "/x", ""}) ::remove((dir + file).c_str());
}

// The descriptors this process has open.
int open_descriptors() {
  int n = 0;
  for (int fd = 0; fd < 1024; ++fd) n += ::fcntl(fd, F_GETFD) != -1;
  return n;
}

void limit_descriptors(int n) {
  const rlimit limit{static_cast<rlim_t>(n), static_cast<rlim_t>(n)};
  ::setrlimit(RLIMIT_NOFILE, &limit);
}

// However few descriptors are left, start-up either runs or names the cause; never
// "unknown terminal" or another failure that it is not.
TEST(Terminal, RunningOutOfDescriptorsAtStartIsSaidSo) {
  const std::string cause = std::strerror(EMFILE);
  for (int spare = 0; spare <= 8; ++spare) {
    PtyRun run([](console::Backend& b, const console::Screen& s, int) { b.present(s); }, 25, 80, {},
               [spare] { limit_descriptors(open_descriptors() + spare); });
    // A start that fails asks the terminal nothing, so nothing is answered.
    const std::string line = run.last_line_answered();
    if (line == "done") {
      EXPECT_EQ(run.wait_exit(), 0) << spare << " spare";
      continue;
    }
    EXPECT_NE(line.find(cause), std::string::npos) << spare << " spare: " << line;
    EXPECT_EQ(run.wait_exit(), 2) << spare << " spare";
    EXPECT_EQ(run.output().find("\x1b[?1049h"), std::string::npos) << "the terminal was touched";
  }
}

// The descriptor open on the terminal, found by its name.
int terminal_descriptor() {
  for (int fd = 3; fd < 64; ++fd) {
    char target[64] = {};
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    if (::readlink(link.c_str(), target, sizeof target - 1) > 0 && std::string(target) == "/dev/tty") return fd;
  }
  return -1;
}

// A wait that fails for another cause than a signal ends the program with that
// cause named, the terminal given back, instead of spinning.
TEST(Terminal, AFailedWaitOrReadEndsTheProgramWithItsCause) {
  struct Case {
    const char* name;
    void (*fault)();
    const char* said;
    bool modes_back;
  };
  const Case cases[] = {
      {"poll over the descriptor limit", [] { limit_descriptors(1); }, "waiting for the terminal: Invalid argument",
       true},
      {"a read that fails",
       [] {
         const int dir = ::open("/", O_RDONLY | O_DIRECTORY);
         ::dup2(dir, terminal_descriptor());
       },
       "reading the terminal: Is a directory", false},
  };
  for (const Case& c : cases) {
    static void (*fault)() = nullptr;
    fault = c.fault;
    PtyRun run([](console::Backend& b, const console::Screen& s, int report) {
      b.present(s);
      fault();
      say(report, "waiting");
      b.read_key(s);
      say(report, "returned");
    });
    EXPECT_EQ(run.next_line(), "waiting") << c.name;
    const auto start = Clock::now();
    EXPECT_EQ(run.wait_exit(), 1) << c.name;
    EXPECT_LT(ms_since(start), 2000) << c.name;
    const std::string& out = run.output();
    const std::size_t said = out.find(std::string("vemolarinta: ") + c.said);
    EXPECT_NE(said, std::string::npos) << c.name << ": " << out.substr(out.size() > 300 ? out.size() - 300 : 0);
    if (c.modes_back) {
      EXPECT_LT(out.rfind("\x1b[?1049l"), said) << c.name << ": the screen given back first";
    }
  }
}

// What the program wrote to a redirected standard output before such a failure is
// in the file: the block not yet full is written before the program ends.
TEST(Terminal, AFailingEndLosesNothingWritten) {
  char path[] = "/tmp/vemo-failing-end.XXXXXX";
  const int file = ::mkstemp(path);
  ASSERT_GE(file, 0);
  PtyRun run(
      [](console::Backend& b, const console::Screen&, int report) {
        console::Session session(b);
        console::printf("n=143, d=7, e=103");  // short of the 512-byte block
        limit_descriptors(1);
        say(report, "waiting");
        console::getch();
        say(report, "returned");
      },
      25, 80, {}, [file] { ::dup2(file, 1); });
  EXPECT_EQ(run.next_line(), "waiting");
  EXPECT_EQ(run.wait_exit(), 1);
  char buffer[64] = {};
  const ssize_t n = ::pread(file, buffer, sizeof buffer - 1, 0);
  ::close(file);
  ::unlink(path);
  EXPECT_EQ(std::string(buffer, n > 0 ? static_cast<std::size_t>(n) : 0), "n=143, d=7, e=103");
}

// Keys typed while the program cannot take them are kept up to the buffer's size;
// past it they are dropped with one bell a batch, and the interrupt still gets in.
TEST(Terminal, AFloodDuringAPauseIsBoundedAndKeepsTheInterrupt) {
  int typed[2];
  ASSERT_EQ(::pipe(typed), 0);
  PtyRun run([typed](console::Backend& b, const console::Screen& s, int report) {
    say(report, "ready");
    // Pauses until all is typed however slowly the machine types it, then one
    // more for what the terminal still holds.
    for (pollfd done{typed[0], POLLIN, 0}; ::poll(&done, 1, 0) == 0;) b.pause(s, 50);
    b.pause(s, 100);
    int keys = 0;
    while (b.read_key(s) != 3) ++keys;
    say(report, "keys " + std::to_string(keys));
  });
  ASSERT_EQ(run.next_line(), "ready");
  run.type_all(std::string(20000, 'a') + "\x03");
  ASSERT_EQ(::write(typed[1], "t", 1), 1);
  ::close(typed[0]);
  ::close(typed[1]);
  EXPECT_EQ(run.next_line(), "keys 4095") << "the buffer's 4096 keys, the last of them the interrupt";
  EXPECT_EQ(run.last_line_answered(), "done");
  EXPECT_EQ(run.wait_exit(), 0);
  const auto bells = std::count(run.output().begin(), run.output().end(), '\a');
  EXPECT_GE(bells, 1) << "keys were dropped without a bell";
  // A bell rings for each read that dropped keys, and how much a read gets is the
  // machine's business (about 4 KB unloaded, far less when busy); a bell for each
  // key would ring once for every key dropped. A tenth of that still allows reads
  // of 10 keys, some 400 times smaller than an unloaded machine's.
  const long dropped = 20000 + 1 - 4096;
  EXPECT_LE(bells, dropped / 10) << "a bell for each key, not each batch";
}

// Keys poured in while the program waits on a silent pipe: the cost is linear,
// memory stays flat, and Ctrl-C after the flood ends the job at once. Prints the
// figures the benchmark notes give.
TEST(Terminal, AFloodWhileAPipeIsAwaitedCostsLinearTimeAndFlatMemory) {
  long quiet_kb = 0;
  for (const int megabytes : {0, 1, 4}) {
    PtyRun run([](console::Backend& b, const console::Screen& s, int report) {
      int silent[2];
      if (::pipe(silent) != 0) return;
      ::dup2(silent[0], 0);
      b.present(s);
      say(report, "waiting");
      char buffer[16];
      int error = 0;
      b.read_stdin(buffer, sizeof buffer, error);
      say(report, "returned");
    });
    ASSERT_EQ(run.next_line(), "waiting");
    run.type_all(std::string(static_cast<std::size_t>(megabytes) << 20, 'x'));
    const long peak = peak_kb_of(run.pid());
    if (megabytes == 0) quiet_kb = peak;
    const auto sent = Clock::now();
    run.type("\x03");
    const int status = run.wait_status();
    const long took = ms_since(sent);
    ASSERT_TRUE(status != -1 && WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << megabytes << " MB";
    EXPECT_LT(took, 1000) << megabytes << " MB: Ctrl-C took " << took << " ms";
#ifdef VEMO_ASAN  // its quarantine keeps freed blocks a while
    static_cast<void>(quiet_kb);
#else
    EXPECT_LT(peak - quiet_kb, 1024) << megabytes << " MB: kB more than a quiet run";
#endif
    const double cpu_s = static_cast<double>(run.child_cpu_microseconds()) / 1e6;
    std::printf("flood of %d MB: Ctrl-C ended it in %ld ms; %.3f s of processor%s\n", megabytes, took, cpu_s,
                megabytes > 0 ? (", " + std::to_string(static_cast<int>(megabytes / cpu_s)) + " MB/s").c_str()
                              : "");
  }
}

}  // namespace

// What the program asks of the terminal at the start, as xterm, kitty and a terminal
// that answers only the device attributes each answer it.
namespace {

const std::string kSaveMeta = "\x1b[?1036s", kMetaOn = "\x1b[?1036h", kModifyOtherKeys = "\x1b[>4;2m";
const std::string kAskKitty = "\x1b[?u", kAskAttributes = "\x1b[c";
const std::string kAskColours = "\x1bP+q636f6c6f7273\x1b\\\x1b]4;255;?\x1b\\";
const std::string kModifyBack = "\x1b[>4m", kRestoreMeta = "\x1b[?1036r";
const std::string kKittyPush = "\x1b[>1u", kKittyPop = "\x1b[<u";
const std::string kLeaveScreen = "\x1b[?1049l";

// The child shows its screen, says so, and reports the keys it reads until x.
ChildSide keys_until_x() {
  return [](console::Backend& b, const console::Screen& s, int report) {
    b.present(s);
    say(report, "ready");
    std::string keys;
    for (int key = 0; key != 'x';) keys += std::to_string(key = b.read_key(s)) + " ";
    say(report, keys);
  };
}

std::size_t count(const std::string& in, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = in.find(what); at != std::string::npos; at = in.find(what, at + 1)) ++n;
  return n;
}

TEST(TerminalQueries, AskedWithTheFirstPictureAndTheModesGivenBack) {
  PtyRun run(keys_until_x());
  ASSERT_EQ(run.next_line(), "ready");
  run.type("x");
  EXPECT_EQ(run.next_line(), "120 ");
  EXPECT_EQ(run.next_line(), "done");
  ASSERT_EQ(run.wait_exit(), 0);
  const std::string& out = run.output();
  const std::size_t asked = out.find(kSaveMeta + kMetaOn + kModifyOtherKeys + kAskKitty + kAskAttributes);
  ASSERT_NE(asked, std::string::npos) << testing::PrintToString(out.substr(0, 80));
  EXPECT_LT(asked, out.find("screen")) << "before the first picture, not after an answer";
  EXPECT_EQ(count(out, kAskColours), 0u) << "xterm-256color has its colours";
  // Nothing answered: the modes go back, and no kitty mode is popped.
  const std::size_t back = out.find(kModifyBack + kRestoreMeta);
  ASSERT_NE(back, std::string::npos);
  EXPECT_LT(back, out.rfind(kLeaveScreen));
  EXPECT_EQ(count(out, kKittyPush) + count(out, kKittyPop), 0u);
}

// Where the alternate screen does nothing (GNU screen, mosh) the picture would
// stay: it is cleared in the terminal's own colours before the user's screen.
TEST(TerminalQueries, ThePictureIsClearedInTheTerminalsColoursBeforeTheUsersScreen) {
  PtyRun run(keys_until_x());
  ASSERT_EQ(run.next_line(), "ready");
  run.type("\x1b[?62cx");
  EXPECT_EQ(run.next_line(), "120 ");
  ASSERT_EQ(run.wait_exit(), 0);
  const std::string& out = run.output();
  const std::size_t back = out.rfind(kModifyBack);
  ASSERT_NE(back, std::string::npos);
  const std::string leave = out.substr(back);
  const std::size_t normal = leave.find("\x1b(B\x1b[m"), clear = leave.find("\x1b[H\x1b[2J");
  ASSERT_NE(normal, std::string::npos) << testing::PrintToString(leave);
  EXPECT_LT(normal, clear) << testing::PrintToString(leave);
  EXPECT_LT(clear, leave.find(kLeaveScreen)) << testing::PrintToString(leave);
}

TEST(TerminalQueries, KittysAnswerPushesItsModeAndThePopLeavesBeforeTheScreen) {
  PtyRun run(keys_until_x());
  ASSERT_EQ(run.next_line(), "ready");
  // The answers cut anywhere, with keys around them: none of them is typed.
  for (const std::string part : {"a\x1b[?", "0u\x1b[?6", "2;22c", "b\x1b[?1ux"}) run.type(part);
  EXPECT_EQ(run.next_line(), "97 98 120 ") << "the answers are not keys";
  EXPECT_EQ(run.next_line(), "done");
  ASSERT_EQ(run.wait_exit(), 0);
  const std::string& out = run.output();
  EXPECT_EQ(count(out, kKittyPush), 1u) << "pushed once; an answer after the attributes is no one's";
  const std::size_t pop = out.rfind(kKittyPop);
  ASSERT_NE(pop, std::string::npos) << "the kitty mode is left pushed";
  EXPECT_GT(pop, out.find(kKittyPush));
  EXPECT_LT(pop, out.rfind(kLeaveScreen)) << "popped on the program's own screen";
}

// Kitty's answer counts only in the set the device attributes close: on a terminal
// that never sends them, a late or forged one switches nothing.
TEST(TerminalQueries, KittysAnswerWithoutTheAttributesPushesNothing) {
  PtyRun run(keys_until_x());
  ASSERT_EQ(run.next_line(), "ready");
  run.type("a\x1b[?1ub");
  run.type("x");
  EXPECT_EQ(run.next_line(), "97 98 120 ") << "the answer is no key";
  ASSERT_EQ(run.wait_exit(), 0);
  EXPECT_EQ(count(run.output(), kKittyPush) + count(run.output(), kKittyPop), 0u);
}

TEST(TerminalQueries, KittyChordsAreKeysAndCtrlCIsTheInterruptAtAPipe) {
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  PtyRun run(
      [pipe_ends](console::Backend& b, const console::Screen& s, int report) {
        ::dup2(pipe_ends[0], 0);
        b.present(s);
        say(report, "ready");
        std::string keys;
        for (int i = 0; i < 6; ++i) keys += std::to_string(b.read_key(s)) + " ";
        say(report, keys);
        char buffer[16];
        int error = 0;
        b.read_stdin(buffer, sizeof buffer, error);  // never answered: Ctrl-C ends it
        say(report, "read on");
      });
  ASSERT_EQ(run.next_line(), "ready");
  run.type("\x1b[?1u\x1b[?62c");
  // Ctrl-Enter, Ctrl-Tab and Alt-a as kitty sends them; Ctrl-Enter as modifyOtherKeys does.
  run.type("\x1b[13;5u\x1b[9;5u\x1b[97;3u\x1b[27;5;13~");
  EXPECT_EQ(run.next_line(), "10 0 148 0 30 10 ");
  run.type("\x1b[99;");
  run.type("5u");
  const int status = run.wait_status();
  ::close(pipe_ends[0]);
  ::close(pipe_ends[1]);
  ASSERT_NE(status, -1);
  ASSERT_TRUE(WIFSIGNALED(status)) << "ended by exit, status " << WEXITSTATUS(status);
  EXPECT_EQ(WTERMSIG(status), SIGINT);
  EXPECT_NE(run.output().rfind(kKittyPop), std::string::npos) << "the kitty mode is left pushed";
}

TEST(TerminalQueries, StockXtermIsAskedForItsColoursAndRepaintedWithMore) {
  const auto xterm = [](const std::string& answer) {
    auto run = std::make_unique<PtyRun>(keys_until_x(), 25, 80, Environment{{"TERM", "xterm"}});
    EXPECT_EQ(run->next_line(), "ready");
    if (!answer.empty()) run->type(answer);
    run->type("x");
    EXPECT_EQ(run->next_line(), "120 ");
    EXPECT_EQ(run->wait_exit(), 0);
    return run->output();
  };
  const std::string says_256 = xterm("\x1bP1+r636f6c6f7273=323536\x1b\\\x1b[?1;2c");
  ASSERT_NE(says_256.find(kAskColours), std::string::npos);
  const std::size_t answered = says_256.find("screen");
  // The first picture in the palette, then all of it again in the 256 colours.
  EXPECT_EQ(says_256.substr(0, answered).find("\x1b[38;5;"), std::string::npos);
  EXPECT_NE(says_256.find("screen", answered + 1), std::string::npos) << "not painted again";
  EXPECT_NE(says_256.find("48;5;16", answered), std::string::npos) << "black as entry 16";
  // Stock xterm keeps its XTGETTCAP to itself, and tells its palette.
  const std::string has_255 = xterm("\x1b]4;255;rgb:eeee/eeee/eeee\x1b\\\x1b[?1;2c");
  EXPECT_NE(has_255.find("48;5;16", has_255.find("screen")), std::string::npos) << "not in 256 colours";
  const std::string says_nothing = xterm("\x1b[?1;2c");
  EXPECT_EQ(says_nothing.find("\x1b[38;5;"), std::string::npos);
  EXPECT_EQ(count(says_nothing, "screen"), 1u);
}

TEST(TerminalQueries, OnlyXtermIsAskedForColours) {
  PtyRun run(keys_until_x(), 25, 80, Environment{{"TERM", "linux"}});
  ASSERT_EQ(run.next_line(), "ready");
  run.type("x");
  EXPECT_EQ(run.next_line(), "120 ");
  ASSERT_EQ(run.wait_exit(), 0);
  EXPECT_EQ(count(run.output(), kAskColours), 0u) << "the Linux console would show it as text";
  EXPECT_EQ(count(run.output(), kAskAttributes), 1u);
}

}  // namespace
