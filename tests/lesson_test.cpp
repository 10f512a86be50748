// The worked lesson of the README and the manual page, against the program: every
// number a teacher reads out there is one the program shows or computes, and every
// key code of its table is what the terminal's bytes for that key give.
#include <gtest/gtest.h>

#include <fstream>
#include <numeric>
#include <string>
#include <vector>

#include "key_codes.h"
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

// What one dialog showed: its key line, the box's number row after the first key
// (which only brings up the prompt) and after the keys typed.
struct Lesson {
  std::string key_line;
  std::string after_first_key;
  std::string numbers;
};

// One dialog from the menu's data item: the primes piped in, a key after the key
// line, the keys typed (as codes, an extended key's 0 first), then Esc and a key
// on the backdrop.
Lesson run_dialog(const std::string& primes, const std::vector<int>& keys) {
  HeadlessBackend b;
  b.input = primes;
  b.key(13);
  b.key(' ');
  for (int code : keys) b.key(code);
  b.type("\x1bx");
  scenario::choose(b, 0, 3);
  scenario::run(b);
  Waits w(b.key_waits);
  const auto row_starts = [](int r, const std::string& text) {
    return [=](const Screen& s) { return box_row(s, r).starts_with(text); };
  };
  Lesson lesson;
  lesson.key_line = box_row(w.next("the key line", row_starts(2, "  n=")), 2);
  const Screen* shown = &w.next("the prompt", row_starts(2, "  Vvodite vash text dla shifrovaniya:"));
  lesson.after_first_key = box_row(*shown, 3);
  // The wait after the last key typed: each has shown its number by then.
  for (std::size_t i = 0; i < keys.size(); ++i) shown = &w.then();
  lesson.numbers = box_row(*shown, 3);
  return lesson;
}

std::vector<int> codes_of(const std::string& text) { return {text.begin(), text.end()}; }

// How many codes below `limit` come back when encrypted with e and decrypted with d.
int come_back(int n, int d, int e, int limit) {
  int back = 0;
  for (int m = 0; m < limit; ++m) back += rsa::cipher(rsa::cipher(m, e, n), d, n) == m;
  return back;
}

TEST(Lesson, ElevenAndThirteen) {
  const Lesson lesson = run_dialog("11\n13\n", codes_of("aABa"));
  EXPECT_EQ(lesson.key_line, "  n=143, d=7, e=103");
  EXPECT_EQ(lesson.after_first_key, "") << "the first key shows no number";
  // a is 97 and shows 124, twice: the same key, the same number. A and B (65
  // and 66) show themselves.
  EXPECT_EQ(lesson.numbers, "  124 65 66 124");
  // d takes 124 back to 97: 124 to the 7th is 450766669594624, which the shell's
  // 64-bit arithmetic holds.
  long long power = 1;
  for (int i = 0; i < 7; ++i) power *= 124;
  EXPECT_EQ(power, 450766669594624LL);
  EXPECT_EQ(power % 143, 97);
  EXPECT_EQ(rsa::cipher(97, 103, 143), 124);
  // d and e are inverses modulo (p - 1)(q - 1), and d is the smallest exponent
  // from 2 up that shares no divisor with 120.
  EXPECT_EQ(7 * 103 % 120, 1);
  for (int k = 2; k < 7; ++k) EXPECT_GT(std::gcd(k, 120), 1) << k;
  // Not only d undoes e: every exponent from 2 to 142 that gives all 143 numbers back.
  std::vector<int> undoing;
  for (int x = 2; x < 143; ++x)
    if (come_back(143, x, 103, 143) == 143) undoing.push_back(x);
  EXPECT_EQ(undoing, (std::vector<int>{7, 67, 127})) << "7 modulo lcm(10, 12) = 60";
}

TEST(Lesson, NumbersTheKeyLeavesUnconcealed) {
  int unconcealed = 0;
  std::string printable;
  for (int m = 0; m < 143; ++m) {
    if (rsa::cipher(m, 103, 143) != m) continue;
    ++unconcealed;
    if (m >= 32 && m < 127) printable += static_cast<char>(m);
  }
  EXPECT_EQ(unconcealed, 21);
  EXPECT_EQ(printable, "+78ABMNWXdxy");
  // And the program shows them so (in two dialogs, for one row of the box each).
  EXPECT_EQ(run_dialog("11\n13\n", codes_of("+78ABM")).numbers, "  43 55 56 65 66 77");
  EXPECT_EQ(run_dialog("11\n13\n", codes_of("NWXdxy")).numbers, "  78 87 88 100 120 121");
}

// The key-code table: a key as the manual page names it, the bytes a terminal
// (xterm, in UTF-8) sends for it, the codes the program gives it, and the numbers
// it shows with 11 and 13.
struct KeyRow {
  const char* key;
  std::string bytes;
  std::vector<int> codes;
  const char* shown;
};
const KeyRow kKeyTable[] = {
    {"a", "a", {97}, "124"},
    {"A", "A", {65}, "65"},
    {"Space", " ", {32}, "98"},
    {"0", "0", {48}, "9"},
    {"Enter", "\r", {13}, "52"},
    {"Tab", "\t", {9}, "113"},
    {"Backspace", "\x7f", {8}, "83"},
    {"Ctrl-A", "\x01", {1}, "1"},
    {"Ctrl-Q", "\x11", {17}, "95"},
    {"Left", "\x1b[D", {0, 75}, "0 36"},
    {"Right", "\x1b[C", {0, 77}, "0 77"},
    {"F1", "\x1bOP", {0, 59}, "0 97"},
    {"Alt-A", "\x1b" "a", {0, 30}, "0 17"},
    // Code page 866: А to П 128 to 143, Р to Я 144 to 159, а to п 160 to 175,
    // р to я 224 to 239, Ё 240, ё 241.
    {"Cyrillic A", "А", {128}, "2"},
    {"Cyrillic Pe", "П", {143}, "0"},
    {"Cyrillic Er", "Р", {144}, "1"},
    {"Cyrillic a", "а", {160}, "95"},
    {"Cyrillic pe", "п", {175}, "98"},
    {"Cyrillic er", "р", {224}, "42"},
    {"Cyrillic ya", "я", {239}, "138"},
    {"Cyrillic Yo", "Ё", {240}, "124"},
    {"Cyrillic yo", "ё", {241}, "32"},
};

std::string codes_text(const std::vector<int>& codes) {
  std::string text;
  for (int c : codes) text += (text.empty() ? "" : " ") + std::to_string(c);
  return text;
}

TEST(Lesson, KeyCodesAndTheirNumbers) {
  for (const KeyRow& row : kKeyTable) {
    EXPECT_EQ(key_codes::codes(row.bytes), row.codes) << row.key;
    EXPECT_EQ(run_dialog("11\n13\n", row.codes).numbers, std::string("  ") + row.shown) << row.key;
  }
  // Esc is 27; its number, 92, is the last one shown, as the dialog closes.
  EXPECT_EQ(key_codes::codes("\x1b"), std::vector<int>{27});
  EXPECT_EQ(rsa::cipher(27, 103, 143), 92);
}

// The manual page's table is this one, row for row: each ".TP 16" entry there is
// a key's name and a line "code: number shown".
TEST(Lesson, TheManualPagesKeyTableIsTheOneChecked) {
  std::ifstream page(VEMOLARINTA_MANUAL);
  ASSERT_TRUE(page) << VEMOLARINTA_MANUAL;
  std::vector<std::string> lines;
  for (std::string line; std::getline(page, line);) {
    for (std::size_t at; (at = line.find("\\-")) != std::string::npos;) line.replace(at, 2, "-");
    lines.push_back(line);
  }
  std::vector<std::string> rows;
  for (std::size_t i = 0; i + 2 < lines.size(); ++i)
    if (lines[i] == ".TP 16" && lines[i + 1].find(".I") != 0) rows.push_back(lines[i + 1] + " = " + lines[i + 2]);
  std::vector<std::string> expected;
  for (const KeyRow& row : kKeyTable) {
    expected.push_back(std::string(row.key) + " = " + codes_text(row.codes) + ": " + row.shown);
    if (std::string(row.key) == "Enter") expected.push_back("Esc = 27: 92, and the dialog ends");
  }
  EXPECT_EQ(rows, expected);
}

TEST(Lesson, ThreeAndEleven) {
  const Lesson lesson = run_dialog("3\n11\n", codes_of("aA"));
  EXPECT_EQ(lesson.key_line, "  n=33, d=3, e=7");
  EXPECT_EQ(lesson.numbers, "  4 32");
  // A code not below n cannot come back: d takes 4 to 31, which is 97 modulo 33.
  EXPECT_EQ(rsa::cipher(4, 3, 33), 31);
  EXPECT_EQ(97 % 33, 31);
  // A is 65, 32 modulo 33, which is -1: its own cipher whatever the odd exponent.
  EXPECT_EQ(65 % 33, 32);
  EXPECT_EQ(rsa::cipher(32, 3, 33), 32);
}

TEST(Lesson, OnePrimeTwiceIsNoKey) {
  // (p - 1)(q - 1) is not the count of numbers prime to p squared, so d does not undo e.
  const Lesson two = run_dialog("2\n2\n", codes_of("A"));
  EXPECT_EQ(two.key_line, "  n=4, d=2, e=1");
  EXPECT_EQ(two.numbers, "  1") << "A is 65, 1 modulo 4";
  EXPECT_EQ(come_back(4, 2, 1, 4), 2);
  EXPECT_EQ(run_dialog("7\n7\n", {}).key_line, "  n=49, d=5, e=29");
  EXPECT_EQ(come_back(49, 5, 29, 49), 7);
}

TEST(Lesson, DegenerateAndSoundKeys) {
  // 2 and 3: e = 1, every key shows its own code modulo 6.
  const Lesson six = run_dialog("2\n3\n", codes_of("aA"));
  EXPECT_EQ(six.key_line, "  n=6, d=3, e=1");
  EXPECT_EQ(six.numbers, "  1 5");
  // 5 and 7: d and e are one number.
  EXPECT_EQ(run_dialog("5\n7\n", {}).key_line, "  n=35, d=5, e=5");
  // 17 and 19: n above 255, so every code comes back.
  const Lesson sound = run_dialog("17\n19\n", codes_of("a"));
  EXPECT_EQ(sound.key_line, "  n=323, d=5, e=173");
  EXPECT_EQ(come_back(323, 5, 173, 256), 256);
  EXPECT_EQ(sound.numbers, "  " + std::to_string(rsa::cipher(97, 173, 323)));
  EXPECT_EQ(rsa::cipher(rsa::cipher(97, 173, 323), 5, 323), 97);
}

TEST(Lesson, TheBoundOnTheProduct) {
  // 181 squared is 32761, within 32767; 181 and 191 are 34571, past it, and the
  // notice asks again.
  EXPECT_EQ(run_dialog("181\n181\n", {}).key_line.substr(0, 11), "  n=32761, ");
  HeadlessBackend b;
  b.input = "181\n191\n";
  b.key(13);
  // A key for the notice; the input has ended at the next prompt; a key on the backdrop.
  b.type("xx");
  scenario::choose(b, 0, 3);
  scenario::run(b);
  EXPECT_NO_THROW(Waits(b.key_waits).next(11, "                     Proizvedenie chisel slishkom veliko",
                                           1, 56));
}

}  // namespace
