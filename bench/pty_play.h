// Plays the tour against the built program in a pseudo-terminal, from outside,
// as a user at an 80x25 xterm would.
#pragma once

#include <string>
#include <vector>

#include "bench/tour_script.h"
#include "console/screen.h"

namespace bench {

struct PlayOptions {
  // When not 0: after the first screen, wait this long without a key and measure
  // what the program does meanwhile.
  int idle_ms = 0;
  int first_byte_timeout_ms = 3000;
  bool keep_output = false;  // keep each step's bytes in StepTiming::output
  // The screen each step must leave on the terminal; not looked at when null.
  const std::vector<console::Screen>* expected = nullptr;
  // Steps after which the screen stays as it was: silence is their right answer.
  std::vector<bool> unchanged;
  // TERM for the program; the emulated terminal keeps that terminal's rules.
  std::string term = "xterm-256color";
  int columns = console::kColumns, rows = console::kRows;  // the pseudo-terminal's size
  // When not 0: a step ends once the terminal shows the screen it must and the
  // output has then been quiet this long, not its whole quiet period. Quicker for
  // a check; the timings of a step's answer are the same, the wall time is not.
  int settle_ms = 0;
};

struct StepTiming {
  std::size_t bytes = 0;
  double answer_ms = -1;  // from the key (or the start) to the last byte of the answer
  double cpu_ms = -1;     // the child's processor time while it answered
  std::string output;
  std::string wrong_screen;  // where the terminal differs from what it must show
};

struct PlayResult {
  std::vector<StepTiming> steps;
  double first_screen_ms = -1;
  double wall_ms = -1;
  double cpu_ms = -1;  // user + system of the child
  long peak_rss_kb = -1;
  double idle_cpu_ms = -1;  // during the idle wait
  long idle_wakeups = -1;   // context switches during the idle wait
  std::size_t idle_bytes = 0;
  double animation_cpu_ms = -1;
  int exit_status = -1;  // 0..255 when it exited, else -1
  std::string error;     // empty when the tour ran to its end
};

PlayResult play(const std::string& program, const std::vector<Step>& tour, const PlayOptions& options);

}  // namespace bench
