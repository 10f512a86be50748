#include "console/terminal/process.h"

#include <fcntl.h>
#include <unistd.h>

namespace console {

std::string process_status(pid_t pid) {
  const std::string path = "/proc/" + std::to_string(pid) + "/stat";
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  // The name is at most 16 bytes; the fields that follow fit well in this.
  char buffer[1024];
  const ssize_t n = ::read(fd, buffer, sizeof buffer);
  ::close(fd);
  if (n <= 0) return {};
  const std::string line(buffer, static_cast<std::size_t>(n));
  const std::size_t close = line.rfind(')');
  return close == std::string::npos ? std::string() : line.substr(close + 1);
}

}  // namespace console
