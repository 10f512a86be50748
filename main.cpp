/*
 * Opens the terminal, runs the shell in a session on it, and reports trouble on standard error
 * once the terminal is released.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/terminal/terminal.h"
#include "console/terminal/vt_font.h"
#include "shell/shell.h"

int main() {
  std::string error;
  auto terminal = console::open_terminal(error);
  if (!terminal) {
    std::fprintf(stderr, "vemolarinta: %s\n", error.c_str());
    return 1;
  }
  std::vector<std::string> failures;
  {
    // The inner scope destroys the session before the terminal it refers to is reset.
    console::Session session(*terminal);
    shell::run();
    failures = session.end();
  }
  terminal.reset();  // the terminal is the user's again before anything is said
  for (const std::string& failure : failures) std::fprintf(stderr, "vemolarinta: %s\n", failure.c_str());
  if (const std::string advice = console::vt_font::closing_advice(); !advice.empty())
    std::fprintf(stderr, "vemolarinta: %s\n", advice.c_str());
  // Advice alone leaves the exit status at 0.
  return failures.empty() ? 0 : 1;
}
