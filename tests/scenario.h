// Helpers for scenario tests: run the whole program on the headless backend and
// read its screens.
#pragma once

#include <map>
#include <string>

#include "console/console.h"
#include "shell/shell.h"
#include "tests/support/headless.h"

namespace scenario {

// Runs the main loop until the exit item. A script that runs out throws
// console::ScriptExhausted, which fails the test with the screen it stopped at.
inline void run(console::HeadlessBackend& backend) {
  console::Session session(backend);
  shell::run();
}

// Keys that move the highlight from `from` to `to` with Right and choose it.
inline void choose(console::HeadlessBackend& b, int from, int to) {
  for (; from != to; from = (from + 1) % 4) b.extended(77);
  b.key(13);
}

// Attributes as letters, so that an expected screen reads as a picture.
using Legend = std::map<char, int>;

inline std::string attr_letters(const console::Screen& s, int row, const Legend& legend, int from = 1,
                                int to = console::kColumns) {
  std::string out;
  for (int x = from; x <= to; ++x) {
    char letter = '?';
    for (auto [l, a] : legend)
      if (a == s.cell(x, row).attr) letter = l;
    out += letter;
  }
  return out;
}

inline std::string runs(std::initializer_list<std::pair<int, char>> parts) {
  std::string out;
  for (auto [count, c] : parts) out += std::string(static_cast<std::size_t>(count), c);
  return out;
}

inline std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// The text of columns from..to of a row, as UTF-8.
inline std::string text(const console::Screen& s, int row, int from, int to) {
  std::string bytes;
  for (int x = from; x <= to; ++x) bytes += static_cast<char>(s.cell(x, row).ch);
  return console::cp866_to_utf8(bytes);
}

}  // namespace scenario
