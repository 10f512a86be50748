#include "bench/pty_play.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "tests/support/vt.h"

namespace bench {

namespace {

using Clock = std::chrono::steady_clock;

double ms_between(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

// On-processor time and context switches of every thread of a process, from /proc.
struct ProcessClock {
  double cpu_ms = 0;
  long switches = 0;
};

ProcessClock process_clock(pid_t pid) {
  ProcessClock clock;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* dir = opendir(tasks.c_str());
  if (!dir) return clock;
  while (dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    const std::string task = tasks + "/" + entry->d_name;
    std::ifstream schedstat(task + "/schedstat");
    unsigned long long ns = 0;
    if (schedstat >> ns) clock.cpu_ms += static_cast<double>(ns) / 1e6;
    std::ifstream status(task + "/status");
    std::string line;
    while (std::getline(status, line))
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0 || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
        clock.switches += std::atol(line.c_str() + line.find(':') + 1);
  }
  closedir(dir);
  return clock;
}

struct Answer {
  std::string bytes;
  Clock::time_point last_byte{};
  bool ended = false;  // the program closed the terminal
  bool timed_out = false;
};

bool send(int master, const std::string& bytes);

// A step may end sooner than its quiet period once the terminal shows the screen
// it must: the bytes are fed to `terminal` as they come, and once they have made
// `screen`, a quiet spell of `settle_ms` takes what is left of the write.
struct EarlyEnd {
  vt::Terminal* terminal = nullptr;
  const console::Screen* screen = nullptr;
  int settle_ms = 0;
};

// Reads until the output has been quiet for `quiet_ms` after its last byte, or
// until the end when `to_end`. Gives up when nothing comes within `first_ms`.
// Answers the device-attributes question at once, as a terminal does: a program
// that waits for the answer before it ends must not wait in vain. With `early`,
// feeds what it reads to its terminal, and the caller must not feed it again.
Answer read_answer(int master, int quiet_ms, int first_ms, bool to_end, const EarlyEnd* early = nullptr) {
  Answer answer;
  bool right = false;  // the terminal shows early's screen
  std::size_t asked_up_to = 0;
  const Clock::time_point start = Clock::now();
  char buffer[8192];
  for (;;) {
    const Clock::time_point now = Clock::now();
    double wait = answer.bytes.empty() || to_end ? first_ms - ms_between(start, now)
                                                 : (right ? early->settle_ms : quiet_ms) -
                                                       ms_between(answer.last_byte, now);
    if (wait <= 0) {
      answer.timed_out = answer.bytes.empty() || to_end;
      return answer;
    }
    pollfd pfd{master, POLLIN, 0};
    const int ready = poll(&pfd, 1, static_cast<int>(wait) + 1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) continue;
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n > 0) {
      answer.bytes.append(buffer, static_cast<std::size_t>(n));
      answer.last_byte = Clock::now();
      if (early) {
        early->terminal->feed(std::string(buffer, static_cast<std::size_t>(n)));
        right = early->terminal->difference(*early->screen).empty();
      }
      for (int q = device_attribute_questions(answer.bytes, asked_up_to); q > 0; --q)
        send(master, kDeviceAttributes);
    } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      continue;
    } else {
      answer.ended = true;  // EIO once the last holder of the terminal has gone
      return answer;
    }
  }
}

// Whether the program left the terminal's cursor keys in application mode.
void follow_cursor_key_mode(const std::string& bytes, bool& application) {
  const std::size_t on = bytes.rfind("\x1b[?1h"), off = bytes.rfind("\x1b[?1l");
  if (on != std::string::npos && (off == std::string::npos || on > off)) application = true;
  if (off != std::string::npos && (on == std::string::npos || off > on)) application = false;
}

bool send(int master, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(master, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Collects the child; kills it when it does not end by itself in time.
void finish(pid_t pid, PlayResult& result, Clock::time_point start) {
  int status = 0;
  rusage usage{};
  pid_t got = 0;
  for (int i = 0; i < 300 && got == 0; ++i) {
    got = wait4(pid, &status, WNOHANG, &usage);
    if (got == 0) usleep(10000);
  }
  if (got == 0) {
    kill(pid, SIGKILL);
    got = wait4(pid, &status, 0, &usage);
    if (result.error.empty()) result.error = "the program did not end and was killed";
  }
  result.wall_ms = ms_between(start, Clock::now());
  result.cpu_ms = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                  (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
  result.peak_rss_kb = usage.ru_maxrss;
  if (got == pid && WIFEXITED(status))
    result.exit_status = WEXITSTATUS(status);
  else if (result.error.empty())
    result.error = "the program ended abnormally";
}

}  // namespace

PlayResult play(const std::string& program, const std::vector<Step>& tour, const PlayOptions& options) {
  PlayResult result;
  winsize size{};
  size.ws_row = static_cast<unsigned short>(options.rows);
  size.ws_col = static_cast<unsigned short>(options.columns);
  int master = -1;
  const Clock::time_point start = Clock::now();
  const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid < 0) {
    result.error = std::string("forkpty: ") + std::strerror(errno);
    return result;
  }
  if (pid == 0) {
    setenv("TERM", options.term.c_str(), 1);
    setenv("LANG", "C.UTF-8", 1);
    unsetenv("LC_ALL");
    unsetenv("LC_CTYPE");
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    std::fprintf(stderr, "cannot run %s: %s\n", program.c_str(), std::strerror(errno));
    _exit(127);
  }
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);

  bool application_keys = false;
  vt::Terminal terminal(vt::Terminal::quirks_of(options.term), options.columns, options.rows);
  for (std::size_t i = 0; i < tour.size() && result.error.empty(); ++i) {
    const Step& step = tour[i];
    if (i == 1 && options.idle_ms > 0) {
      const ProcessClock before = process_clock(pid);
      const Answer idle = read_answer(master, options.idle_ms, options.idle_ms, false);
      const ProcessClock after = process_clock(pid);
      result.idle_cpu_ms = after.cpu_ms - before.cpu_ms;
      result.idle_wakeups = after.switches - before.switches;
      result.idle_bytes = idle.bytes.size();
      terminal.feed(idle.bytes);
    }
    const ProcessClock before = process_clock(pid);
    const Clock::time_point key_time = Clock::now();
    if (step.kind != KeyKind::None && !send(master, terminal_bytes(step, application_keys))) {
      result.error = "cannot send the key of step " + std::to_string(i) + " (" + step.name + ")";
      break;
    }
    const bool unchanged = i < options.unchanged.size() && options.unchanged[i];
    // The last step gives the terminal back, so what it leaves is not the program's.
    const bool compare = options.expected && !step.exits;
    // A step that must change nothing still waits its whole quiet period: no byte
    // comes to end it, and any byte it sends is one too many.
    EarlyEnd early_end{&terminal, compare ? &(*options.expected)[i] : nullptr, options.settle_ms};
    const EarlyEnd* early = compare && options.settle_ms > 0 ? &early_end : nullptr;
    Answer answer = read_answer(master, step.quiet_ms,
                                unchanged ? step.quiet_ms : options.first_byte_timeout_ms, step.exits, early);
    if (!early) terminal.feed(answer.bytes);
    // A quiet spell is not the end while the screen is still wrong: a loaded
    // machine can stall a program between two writes of one answer.
    while (compare && !answer.ended && !terminal.difference((*options.expected)[i]).empty()) {
      const Answer more = read_answer(master, step.quiet_ms, options.first_byte_timeout_ms, false, early);
      if (more.bytes.empty()) break;
      if (!early) terminal.feed(more.bytes);
      answer.bytes += more.bytes;
      answer.last_byte = more.last_byte;
      answer.ended = more.ended;
    }
    const double cpu = process_clock(pid).cpu_ms - before.cpu_ms;
    if (step.animation) result.animation_cpu_ms = cpu;
    StepTiming timing;
    timing.cpu_ms = cpu;
    timing.bytes = answer.bytes.size();
    if (options.keep_output) timing.output = answer.bytes;
    if (compare) timing.wrong_screen = terminal.difference((*options.expected)[i]);
    if (!answer.bytes.empty())
      timing.answer_ms = ms_between(step.kind == KeyKind::None ? start : key_time, answer.last_byte);
    result.steps.push_back(timing);
    if (i == 0) result.first_screen_ms = timing.answer_ms;
    follow_cursor_key_mode(answer.bytes, application_keys);
    if (answer.timed_out && !(unchanged && answer.bytes.empty()))
      result.error = "no answer to step " + std::to_string(i) + " (" + step.name + ")";
    else if (answer.ended && !step.exits)
      result.error = "the program ended at step " + std::to_string(i) + " (" + step.name + ")";
  }
  close(master);
  finish(pid, result, start);
  return result;
}

}  // namespace bench
