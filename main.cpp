#include <cstdio>
#include <string>

#include "console/console.h"
#include "console/terminal.h"
#include "shell/shell.h"

int main() {
  std::string error;
  auto terminal = console::open_terminal(error);
  if (!terminal) {
    std::fprintf(stderr, "vemolarinta: %s\n", error.c_str());
    return 1;
  }
  {
    console::Session session(*terminal);
    shell::run();
  }
  return 0;
}
