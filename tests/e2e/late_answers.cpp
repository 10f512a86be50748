// A terminal that answers late: runs the program on a pseudo-terminal as a job of
// a shell would (its own process group in the foreground, its parent in the same
// session), answers the device attributes `delay` ms after they were asked, and
// checks that nothing of the answers is left for the shell once the program has
// ended or stopped.
//   late_answers PROGRAM DELAY_MS exit|stop
// Or a terminal that never answers: the program, ended by SIGTERM, waits for the
// answers on its way out, and a second SIGTERM or a Ctrl-C ends that wait at once.
//   late_answers PROGRAM never term|ctrl-c
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

int report_pipe[2];

pid_t shell_pid = -1;

[[noreturn]] void fail(const std::string& why) {
  if (shell_pid > 0) kill(shell_pid, SIGKILL);
  std::fprintf(stderr, "FAIL: %s\n", why.c_str());
  std::exit(1);
}

long ms_since(Clock::time_point t) {
  return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count());
}

// The shell's part: the program in a process group of its own, in the foreground;
// each stop and the end reported on the pipe as one line.
[[noreturn]] void shell(const char* program, int slave) {
  login_tty(slave);
  const pid_t job = fork();
  if (job == 0) {
    // As a shell's job does: a group not yet in the foreground that takes the
    // terminal is sent SIGTTOU, which would stop it before the program starts.
    signal(SIGTTOU, SIG_IGN);
    setpgid(0, 0);
    tcsetpgrp(0, getpgrp());
    signal(SIGTTOU, SIG_DFL);
    setenv("TERM", "xterm-256color", 1);
    execl(program, program, static_cast<char*>(nullptr));
    _exit(127);
  }
  setpgid(job, job);
  signal(SIGTTOU, SIG_IGN);
  tcsetpgrp(0, job);
  for (;;) {
    int status = 0;
    if (waitpid(job, &status, WUNTRACED) != job) _exit(3);
    const std::string line = WIFSTOPPED(status) ? "stopped " + std::to_string(job) + "\n"
                                                : "ended " + std::to_string(status) + "\n";
    [[maybe_unused]] const ssize_t n = write(report_pipe[1], line.data(), line.size());
    if (WIFSTOPPED(status)) continue;
    // The session stays, as a shell's does: its terminal is not hung up.
    for (;;) pause();
  }
}

// What waits in the terminal for whoever reads it next, once nothing of the
// program reads it: a sentinel is typed behind it, and everything up to the
// sentinel's arrival taken out (the pty passes bytes on in the background).
std::string left_for_the_shell(int master, int slave) {
  [[maybe_unused]] const ssize_t n = write(master, "\x01", 1);
  termios modes{};
  tcgetattr(slave, &modes);
  termios raw = modes;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  tcsetattr(slave, TCSANOW, &raw);
  std::string queued;
  const auto start = Clock::now();
  while (queued.find('\x01') == std::string::npos) {
    if (ms_since(start) > 5000) fail("the sentinel never arrived");
    pollfd fd{slave, POLLIN, 0};
    if (poll(&fd, 1, 1000) <= 0) continue;
    char buffer[256];
    const ssize_t got = read(slave, buffer, sizeof buffer);
    if (got > 0) queued.append(buffer, static_cast<std::size_t>(got));
  }
  tcsetattr(slave, TCSANOW, &modes);
  return queued.substr(0, queued.find('\x01'));
}

// Reads the terminal's output into `output` until it holds `text`; bounded: 10 s.
void read_until(int master, std::string& output, const std::string& text) {
  const auto start = Clock::now();
  while (output.find(text) == std::string::npos) {
    if (ms_since(start) > 10000) fail("no " + text + " within 10 s");
    pollfd fd{master, POLLIN, 0};
    if (poll(&fd, 1, 1000) <= 0) continue;
    char buffer[8192];
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n > 0) output.append(buffer, static_cast<std::size_t>(n));
  }
}

// The line the shell reports next; bounded: 10 s.
std::string next_report(int master) {
  std::string line, output;
  const auto start = Clock::now();
  while (line.find('\n') == std::string::npos) {
    if (ms_since(start) > 10000) fail("the shell reported nothing within 10 s");
    pollfd fds[2] = {{master, POLLIN, 0}, {report_pipe[0], POLLIN, 0}};
    if (poll(fds, 2, 1000) <= 0) continue;
    char buffer[8192];
    if ((fds[0].revents & POLLIN) && read(master, buffer, sizeof buffer) < 0) fail("reading the terminal");
    if (fds[1].revents & (POLLIN | POLLHUP)) {
      const ssize_t n = read(report_pipe[0], buffer, sizeof buffer);
      if (n <= 0) fail("the shell is gone");
      line.append(buffer, static_cast<std::size_t>(n));
    }
  }
  return line.substr(0, line.find('\n'));
}

// A run of interrupted_wait that a busy machine made say nothing: it is run again.
constexpr int kInconclusive = 2;

int interrupted_wait(int master, const std::string& how) {
#if defined(__x86_64__)
  constexpr const char* kInPoll = "7 ";  // poll's number, as /proc/PID/syscall begins
#else
  std::printf("SKIP: the system call in /proc/PID/syscall is read by its x86-64 number\n");
  return 77;
#endif
  std::string output;
  read_until(master, output, "\x1b[c");
  const auto asked_at = Clock::now();
  read_until(master, output, "< Enter >");
  const pid_t job = tcgetpgrp(master);  // the job's leader, whose group it is
  if (job <= 0 || kill(-job, SIGTERM) != 0) fail("cannot end the program");
  const auto ended_at = Clock::now();
  // The program waits for the answers only until a second after it asked: a
  // SIGTERM that a busy machine delayed towards that end proves nothing either way.
  constexpr long kLateMs = 300;
  if (ms_since(asked_at) > kLateMs) return kInconclusive;
  // Its wait on the way out is the one poll() it makes; the main loop uses ppoll().
  const std::string syscall_file = "/proc/" + std::to_string(job) + "/syscall";
  for (std::string now;; now.clear()) {
    if (ms_since(ended_at) > 5000) fail("the program never waited for the answers");
    if (ms_since(asked_at) > 1000 && kill(job, 0) != 0) return kInconclusive;  // its wait ran out unseen
    if (FILE* f = std::fopen(syscall_file.c_str(), "r")) {
      char text[64] = {};
      if (std::fgets(text, sizeof text, f)) now = text;
      std::fclose(f);
    }
    if (now.starts_with(kInPoll)) break;
    pollfd fd{master, POLLIN, 0};
    poll(&fd, 1, 5);
  }
  if (how == "term") {
    kill(-job, SIGTERM);
  } else {
    [[maybe_unused]] const ssize_t n = write(master, "\x03", 1);
  }
  const std::string line = next_report(master);
  const long took = ms_since(ended_at);
  if (line != "ended " + std::to_string(SIGTERM)) fail("the program " + line + ", not by SIGTERM");
  // Without the second signal or the Ctrl-C the wait runs its full second.
  if (took >= 1000) fail("the wait ran " + std::to_string(took) + " ms, to its end");
  std::printf("PASS: %s ended the wait for answers %ld ms after SIGTERM\n", how.c_str(), took);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) fail("usage: late_answers PROGRAM DELAY_MS exit|stop, or PROGRAM never term|ctrl-c");
  const long delay = std::atol(argv[2]);
  const bool stop = std::strcmp(argv[3], "stop") == 0;
  int master = -1, slave = -1;
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  pid_t child = -1;
  // Five tries, each on a terminal of its own, for a run a busy machine left inconclusive.
  for (int attempt = 0;; ++attempt) {
    if (openpty(&master, &slave, nullptr, nullptr, &size) != 0 || pipe(report_pipe) != 0) fail("no pty");
    child = fork();
    if (child == 0) {
      close(master);
      close(report_pipe[0]);
      shell(argv[1], slave);
    }
    close(report_pipe[1]);
    shell_pid = child;
    if (std::strcmp(argv[2], "never") != 0) break;
    const int result = interrupted_wait(master, argv[3]);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    if (result != kInconclusive) return result;
    if (attempt == 4) fail("five runs in a row were too slow to catch the program in its wait");
    std::printf("note: run %d too slow to catch the wait; again\n", attempt + 1);
    close(master);
    close(report_pipe[0]);
  }

  std::string output, reported;
  bool asked = false, answered = false, keys_sent = false, continued = false;
  Clock::time_point asked_at;
  const auto start = Clock::now();
  pid_t stopped_job = 0;
  // Every step is an event; the budget only ends a run that hangs.
  while (ms_since(start) < 20000) {
    int timeout = 1000;
    if (asked && !answered) timeout = static_cast<int>(std::max(0L, delay - ms_since(asked_at)));
    pollfd fds[2] = {{master, POLLIN, 0}, {report_pipe[0], POLLIN, 0}};
    poll(fds, 2, timeout);
    char buffer[8192];
    if (fds[0].revents & POLLIN) {
      const ssize_t n = read(master, buffer, sizeof buffer);
      if (n > 0) output.append(buffer, static_cast<std::size_t>(n));
    }
    if (fds[1].revents & (POLLIN | POLLHUP)) {
      const ssize_t n = read(report_pipe[0], buffer, sizeof buffer);
      if (n > 0) reported.append(buffer, static_cast<std::size_t>(n));
    }
    if (!asked && output.find("\x1b[c") != std::string::npos) {
      asked = true;
      asked_at = Clock::now();
    }
    // At once after the question: Left and Enter (the exit item), or a stop.
    if (asked && !keys_sent && output.find("< Enter >") != std::string::npos) {
      keys_sent = true;
      if (stop) {
        // The job is the shell's child: its group is the terminal's foreground.
        const pid_t group = tcgetpgrp(master);
        if (group <= 0 || kill(-group, SIGTSTP) != 0) fail("cannot stop the program");
      } else {
        [[maybe_unused]] const ssize_t n = write(master, "\x1b[D\r", 4);
      }
    }
    if (asked && !answered && ms_since(asked_at) >= delay) {
      answered = true;
      [[maybe_unused]] const ssize_t n = write(master, "\x1b[?62;22c", 9);
    }
    const auto line_end = reported.find('\n');
    if (line_end == std::string::npos || !answered) continue;
    const std::string line = reported.substr(0, line_end);
    reported.erase(0, line_end + 1);
    const std::string left = left_for_the_shell(master, slave);
    if (!left.empty()) fail(std::to_string(left.size()) + " bytes of the answers left for the shell after " + line);
    if (line.starts_with("stopped")) {
      if (continued) fail("stopped twice");
      continued = true;
      stopped_job = static_cast<pid_t>(std::atol(line.c_str() + 8));
      output.clear();
      kill(-stopped_job, SIGCONT);
      // Once it has painted again, leave by the exit item.
      while (output.find("< Enter >") == std::string::npos && ms_since(start) < 20000) {
        pollfd fd{master, POLLIN, 0};
        if (poll(&fd, 1, 1000) > 0) {
          const ssize_t n = read(master, buffer, sizeof buffer);
          if (n > 0) output.append(buffer, static_cast<std::size_t>(n));
        }
      }
      [[maybe_unused]] const ssize_t n = write(master, "\x1b[D\r", 4);
      continue;
    }
    if (line != "ended 0") fail("the program " + line + ", not with status 0");
    if (stop && !continued) fail("never stopped");
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    shell_pid = -1;
    std::printf("PASS: answers %ld ms late, %s: nothing left for the shell\n", delay, argv[3]);
    return 0;
  }
  kill(child, SIGKILL);
  fail("the run did not end within 20 s; asked " + std::to_string(asked) + ", answered " +
       std::to_string(answered));
}
