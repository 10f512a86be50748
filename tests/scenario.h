// Helpers for scenario tests: run the whole program on the headless backend and
// read its screens.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/console.h"
#include "shell/menu.h"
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
  for (; from != to; from = (from + 1) % shell::kItems) b.extended(77);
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

// The key waits of a run, read in order by what they show. Each search starts
// after the wait found last, so a scenario names its stages by their text and a
// key wait more or less elsewhere does not shift them.
class Waits {
 public:
  using Shows = std::function<bool(const console::Screen&)>;

  explicit Waits(const std::vector<console::Screen>& screens) : screens_(screens) {}

  // The next key wait where `shows` holds; `what` names it when none does, which
  // fails the test with the screen the search started at.
  const console::Screen& next(const std::string& what, const Shows& shows) {
    for (std::size_t i = begin_; i < screens_.size(); ++i)
      if (shows(screens_[i])) return found(i);
    std::string message = "no key wait from " + std::to_string(begin_ + 1) + " of " +
                          std::to_string(screens_.size()) + " shows " + what;
    if (begin_ < screens_.size())
      message += "; the first searched was:\n" + console::screen_text(screens_[begin_]);
    throw std::runtime_error(message);
  }
  // The next key wait whose row, columns from..to, reads `expected` (UTF-8).
  const console::Screen& next(int row, const std::string& expected, int from = 1,
                              int to = console::kColumns) {
    return next("row " + std::to_string(row) + " reading \"" + expected + "\"",
                [=](const console::Screen& s) { return text(s, row, from, to) == expected; });
  }
  // The key wait right after the one found last: for where one key is the behaviour.
  const console::Screen& then() {
    return next("any screen", [](const console::Screen&) { return true; });
  }
  // The key waits between the last two found.
  std::span<const console::Screen> passed() const {
    return std::span(screens_).subspan(passed_from_, begin_ - 1 - passed_from_);
  }

 private:
  const console::Screen& found(std::size_t i) {
    passed_from_ = begin_;
    begin_ = i + 1;
    return screens_[i];
  }

  const std::vector<console::Screen>& screens_;
  std::size_t begin_ = 0;        // where the next search starts
  std::size_t passed_from_ = 0;  // where the last one started
};

}  // namespace scenario
