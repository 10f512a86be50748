// The worked lesson of the README and the manual page, against the program: every
// number a teacher reads out there is one the program shows or computes.
#include <gtest/gtest.h>

#include <string>

#include "rsa/arithmetic.h"
#include "scenario.h"
#include "tests/support/headless.h"

namespace {

using console::HeadlessBackend;
using console::Screen;
using scenario::Waits;

// Row r of the dialog box (columns 20 to 58 from row 9), without its trailing blanks.
std::string box_row(const Screen& s, int r) {
  std::string text = scenario::text(s, 8 + r, 20, 58);
  return text.erase(text.find_last_not_of(' ') + 1);
}

// What one dialog showed: its key line and the numbers of the keys typed.
struct Lesson {
  std::string key_line;
  std::string numbers;
};

// One dialog from the menu's data item: the primes piped in, the keys typed after
// the key line, then Esc and a key on the backdrop.

Lesson run_dialog(const std::string& primes, const std::string& keys) {
  HeadlessBackend b;
  b.input = primes;
  b.key(13);
  b.type(" " + keys + "\x1bx");
  scenario::choose(b, 0, 3);
  scenario::run(b);
  Waits w(b.key_waits);
  const auto row_starts = [](int r, const std::string& text) {
    return [=](const Screen& s) { return box_row(s, r).starts_with(text); };
  };
  Lesson lesson;
  lesson.key_line = box_row(w.next("the key line", row_starts(2, "  n=")), 2);
  const Screen* shown = &w.next("the prompt", row_starts(2, "  Vvodite vash text dla shifrovaniya:"));
  // The wait after the last key typed: each has shown its number by then.
  for (std::size_t i = 0; i < keys.size(); ++i) shown = &w.then();
  lesson.numbers = box_row(*shown, 3);
  return lesson;
}

TEST(Lesson, ElevenAndThirteen) {
  const Lesson lesson = run_dialog("11\n13\n", "aABa");
  EXPECT_EQ(lesson.key_line, "  n=143, d=7, e=103");
  // a is 97 and shows 124, twice: the same key, the same number. A and B (65
  // and 66) show themselves.
  EXPECT_EQ(lesson.numbers, "  124 65 66 124");
  // The small exponent d takes 124 back to 97; 65 and 66 are fixed points.
  EXPECT_EQ(rsa::cipher(124, 7, 143), 97);
  EXPECT_EQ(rsa::cipher(97, 103, 143), 124);
  EXPECT_EQ(rsa::cipher(65, 103, 143), 65);
  EXPECT_EQ(rsa::cipher(66, 103, 143), 66);
  int unconcealed = 0;
  for (int m = 0; m < 143; ++m) unconcealed += rsa::cipher(m, 103, 143) == m;
  EXPECT_EQ(unconcealed, 21);
  // d and e are inverses modulo (p - 1)(q - 1).
  EXPECT_EQ(7 * 103 % 120, 1);
}

TEST(Lesson, ACodeNotBelowTheModulusCannotComeBack) {
  const Lesson lesson = run_dialog("3\n11\n", "A");
  EXPECT_EQ(lesson.key_line, "  n=33, d=3, e=7");
  EXPECT_EQ(lesson.numbers, "  32");
  // 32 is 65 modulo 33, and that is what d gives back, not 65.
  EXPECT_EQ(65 % 33, 32);
  EXPECT_EQ(rsa::cipher(32, 3, 33), 32);
}

TEST(Lesson, TwoAndTwo) {
  const Lesson lesson = run_dialog("2\n2\n", "A");
  EXPECT_EQ(lesson.key_line, "  n=4, d=2, e=1");
  // With e = 1 every code is its own remainder: A is 65, 1 modulo 4.
  EXPECT_EQ(lesson.numbers, "  1");
}

}  // namespace
