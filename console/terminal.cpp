#include "console/terminal.h"

namespace console {

std::unique_ptr<Backend> open_terminal(std::string& error) {
  error = "the terminal backend is not built yet";
  return nullptr;
}

}  // namespace console
