// Prints the 80x25 screen that a log of the program's output shows, one line a
// row, as libvterm plays it: the screen's text in a terminal that cannot print it
// itself. The log is what `script -O` writes, its first line script's own.
//   screen_of_log LOG
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "console/utf8.h"
#include "tests/support/vterm_screen.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: screen_of_log LOG\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::cerr << "screen_of_log: cannot read " << argv[1] << "\n";
    return 1;
  }
  std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t header_end = log.find('\n');
  vt::Libvterm terminal;
  terminal.feed(std::string_view(log).substr(header_end == std::string::npos ? log.size() : header_end + 1));
  const vt::Shown shown = terminal.shown();
  for (int row = 1; row <= shown.rows; ++row) {
    std::string line;
    for (int column = 1; column <= shown.columns; ++column) line += console::to_utf8(shown.cell(column, row).ch);
    std::cout << line << '\n';
  }
}
