#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>

#include "console/terminal/signals.h"

namespace {

int gives_pipe = -1;

void note_give(int) { [[maybe_unused]] const ssize_t n = ::write(gives_pipe, "g", 1); }

// What the child wrote to the pipe until it ended, and how it ended.
struct Ended {
  std::string notes;
  int status = -1;
};

template <typename Child>
Ended run_child(Child child) {
  int ends[2];
  if (::pipe(ends) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(ends[0]);
    gives_pipe = ends[1];
    int master = -1, slave = -1;
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) ::_exit(90);
    termios modes{};
    ::tcgetattr(slave, &modes);
    const console::signals::Action actions[] = {{nullptr, note_give}};
    if (!console::signals::install(slave, modes, "leave", "leave", actions)) ::_exit(91);
    console::signals::arm();
    child();
    ::_exit(0);
  }
  ::close(ends[1]);
  Ended ended;
  char buffer[64];
  for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) > 0;) ended.notes.append(buffer, static_cast<std::size_t>(n));
  ::close(ends[0]);
  ::waitpid(pid, &ended.status, 0);
  return ended;
}

// A step that is no bytes is given back with the bytes, once, on every way out:
// in the handler of an ending signal too.
TEST(Signals, AnActionIsGivenBackOnceOnEveryWayOut) {
  const Ended by_signal = run_child([] { ::raise(SIGTERM); });
  EXPECT_EQ(by_signal.notes, "g");
  ASSERT_TRUE(WIFSIGNALED(by_signal.status));
  EXPECT_EQ(WTERMSIG(by_signal.status), SIGTERM);

  const Ended twice = run_child([] {
    console::signals::restore();
    console::signals::restore();
  });
  EXPECT_EQ(twice.notes, "g") << "safe to call twice";

  const Ended at_exit = run_child([] { std::exit(0); });
  EXPECT_EQ(at_exit.notes, "g") << "the exit hook gives back";
}

}  // namespace
