// On the test machine: prints a virtual console's characters (from vcsu) in few
// bytes, since each one crosses an emulated serial line. The first line is
// "LINES COLUMNS CHECKSUM"; then one line a row, printable ASCII as itself and any
// other character, or a run of four or more alike, as "\HEX;" or "\HEX*COUNT;".
//   console_text N [-a]            the console now; -a adds a line of the cells'
//                                  attributes (vcsa's), two hex digits each
//   console_text N -w MS CHECKSUM  the console once its checksum is no longer
//                                  CHECKSUM, or after MS milliseconds
//   console_text state TTY         font_state's line for the console TTY
//   console_text serve             answers such requests, one a line without the
//                                  name, each followed by a line "@@ STATUS"
//                                  (and one such line at the start): a look
//                                  costs no process of its own
#include "font_state.h"

#include <fcntl.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

bool read_all(int fd, std::vector<unsigned char>& out) {
  out.clear();
  if (::lseek(fd, 0, SEEK_SET) != 0) return false;
  unsigned char chunk[16384];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0) return false;
    if (n == 0) return true;
    out.insert(out.end(), chunk, chunk + n);
  }
}

std::uint64_t checksum(const std::vector<unsigned char>& bytes) {
  std::uint64_t h = 1469598103934665603ull;
  for (unsigned char b : bytes) h = (h ^ b) * 1099511628211ull;
  return h;
}

std::uint32_t cell(const std::vector<unsigned char>& text, std::size_t i) {
  std::uint32_t c;
  std::memcpy(&c, text.data() + i * 4, 4);
  return c;
}

bool literal(std::uint32_t c) { return c >= 0x20 && c < 0x7F && c != '\\'; }

void print_text(const std::vector<unsigned char>& text, unsigned lines, unsigned columns) {
  std::string out = std::to_string(lines) + " " + std::to_string(columns) + " " +
                    std::to_string(checksum(text)) + "\n";
  for (unsigned row = 0; row < lines; ++row) {
    for (unsigned column = 0; column < columns;) {
      const std::uint32_t c = cell(text, row * columns + column);
      unsigned run = 1;
      while (column + run < columns && cell(text, row * columns + column + run) == c) ++run;
      if (literal(c) && run < 4) {
        out.append(run, static_cast<char>(c));
      } else {
        char token[40];
        if (run == 1)
          std::snprintf(token, sizeof token, "\\%x;", c);
        else
          std::snprintf(token, sizeof token, "\\%x*%u;", c, run);
        out += token;
      }
      column += run;
    }
    out += '\n';
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
}

struct Descriptor {
  explicit Descriptor(int d) : fd(d) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
  int fd;
};

long long now_ms() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000LL + t.tv_nsec / 1000000;
}

// One look at a console: `args` as on the command line, after the name.
int answer(const std::vector<std::string>& args) {
  if (args.empty()) return std::fputs("usage: console_text N [-a | -w MS CHECKSUM] | state TTY | serve\n", stderr), 2;
  if (args.size() == 2 && args[0] == "state") return print_font_state(args[1].c_str());
  const std::string& n = args[0];
  const bool with_attributes = args.size() == 2 && args[1] == "-a";
  const bool waiting = args.size() == 4 && args[1] == "-w";
  const std::string vcsu = "/dev/vcsu" + n, vcsa = "/dev/vcsa" + n;
  const Descriptor text_fd(::open(vcsu.c_str(), O_RDONLY));
  if (text_fd.fd < 0) return std::perror(vcsu.c_str()), 1;
  const Descriptor cells_fd(::open(vcsa.c_str(), O_RDONLY));
  if (cells_fd.fd < 0) return std::perror(vcsa.c_str()), 1;
  std::vector<unsigned char> text, cells;
  if (waiting) {
    // The first poll asks the kernel to note every update from here on, so an
    // update between the read below and the wait still ends the wait.
    pollfd p{text_fd.fd, POLLPRI, 0};
    ::poll(&p, 1, 0);
    const std::uint64_t seen = std::strtoull(args[3].c_str(), nullptr, 10);
    const long long deadline = now_ms() + std::atoll(args[2].c_str());
    for (;;) {
      if (!read_all(text_fd.fd, text)) return std::perror(vcsu.c_str()), 1;
      const long long left = deadline - now_ms();
      if (checksum(text) != seen || left <= 0) break;
      ::poll(&p, 1, static_cast<int>(left));
    }
  } else if (!read_all(text_fd.fd, text)) {
    return std::perror(vcsu.c_str()), 1;
  }
  if (!read_all(cells_fd.fd, cells) || cells.size() < 4) return std::perror(vcsa.c_str()), 1;
  const unsigned lines = cells[0], columns = cells[1];
  if (text.size() != std::size_t{lines} * columns * 4) return std::fputs("vcsu and vcsa disagree\n", stderr), 1;
  print_text(text, lines, columns);
  if (with_attributes) {
    std::string hex;
    for (std::size_t i = 5; i < cells.size(); i += 2) {
      char pair[3];
      std::snprintf(pair, sizeof pair, "%02x", cells[i]);
      hex += pair;
    }
    std::printf("%s\n", hex.c_str());
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "serve") == 0) {
    // Said once the line is open: what the host sends before that is lost.
    std::printf("@@ 0\n");
    std::fflush(stdout);
    char line[256];
    while (std::fgets(line, sizeof line, stdin)) {
      std::vector<std::string> args;
      for (char* word = std::strtok(line, " \r\n"); word; word = std::strtok(nullptr, " \r\n")) args.emplace_back(word);
      const int status = answer(args);
      std::printf("@@ %d\n", status);
      std::fflush(stdout);
    }
    return 0;
  }
  return answer(std::vector<std::string>(argv + 1, argv + argc));
}
