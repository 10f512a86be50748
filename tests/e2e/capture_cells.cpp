// Reads what `tmux capture-pane -p -e` prints (rows of text with colour escapes)
// through the terminal emulator and prints one word a cell, one line a row:
//   capture_cells            fg/bg
//   capture_cells blanks     fg/bg, and _/bg for a blank
//   capture_cells visible    bg for a blank, else the character, b when bold, fg/bg
// with ANSI colour numbers, or d for the terminal's own colour. A row has as many
// cells as the capture gives it: tmux leaves out the erased cells at a row's end.
#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>

#include "console/screen.h"
#include "console/utf8.h"
#include "tests/support/vt.h"

namespace {

enum class Mode { Colours, Blanks, Visible };

// A character no capture holds, to tell the cells a row was given from the rest.
constexpr char32_t kUnwritten = 0xFFFF;

std::string colour(int c) { return c < 0 ? "d" : std::to_string(c); }

std::string word(const vt::Terminal::Cell& cell, Mode mode) {
  const std::string colours = colour(cell.fg) + "/" + colour(cell.bg);
  const bool blank = cell.ch == U' ';
  switch (mode) {
    case Mode::Colours: return colours;
    case Mode::Blanks: return blank ? "_/" + colour(cell.bg) : colours;
    case Mode::Visible: break;
  }
  if (blank) return colour(cell.bg);
  return console::to_utf8(cell.ch) + (cell.bold ? "b" : "") + colours;
}

// The cells of one captured row, with the colours the rows before it left.
std::string row_words(vt::Terminal& terminal, std::string_view row, Mode mode) {
  const std::string unwritten = console::to_utf8(kUnwritten);
  for (int r = 1; r <= console::kRows; ++r) {
    std::string fill = "\x1b[" + std::to_string(r) + ";1H";
    for (int c = 0; c < console::kColumns; ++c) fill += unwritten;
    terminal.feed(fill);
  }
  terminal.feed("\x1b[H");
  terminal.feed(row);
  std::string out;
  // A row wider than the emulator goes on in the rows below it.
  for (int i = 0; i < console::kColumns * console::kRows; ++i) {
    const vt::Terminal::Cell& cell = terminal.cell(i % console::kColumns + 1, i / console::kColumns + 1);
    if (cell.ch == kUnwritten) break;
    if (!out.empty()) out += ' ';
    out += word(cell, mode);
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view mode_name = argc > 1 ? argv[1] : "colours";
  Mode mode;
  if (mode_name == "colours") {
    mode = Mode::Colours;
  } else if (mode_name == "blanks") {
    mode = Mode::Blanks;
  } else if (mode_name == "visible") {
    mode = Mode::Visible;
  } else {
    std::fprintf(stderr, "usage: capture_cells [colours|blanks|visible] < capture\n");
    return 2;
  }
  const std::string capture{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
  vt::Terminal terminal;
  for (std::size_t start = 0; start < capture.size();) {
    std::size_t end = capture.find('\n', start);
    if (end == std::string::npos) end = capture.size();
    std::cout << row_words(terminal, std::string_view(capture).substr(start, end - start), mode) << '\n';
    start = end + 1;
  }
  return 0;
}
