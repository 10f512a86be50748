#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "process_usage.h"
#include "rsa/dialog_state.h"
#include "rsa/rsa.h"
#include "scenario.h"
#include "shell/shell.h"
#include "tests/support/headless.h"

namespace {

using console::HeadlessBackend;
using console::Screen;
using scenario::Legend;
using scenario::repeat;
using scenario::runs;
using scenario::Waits;

// Keeps the screen of every pause as well, to watch the animations.
struct RecordingBackend : HeadlessBackend {
  std::vector<Screen> pause_screens;
  void pause(const Screen& screen, int ms) override {
    pause_screens.push_back(screen);
    HeadlessBackend::pause(screen, ms);
  }
};

// Blue screen, black shadow, the box before and after the first yellow write.
const Legend kLegend = {{'B', 0x10}, {'k', 0x00}, {'w', 0x70}, {'y', 0x7E}};

// Row r of the dialog box (screen columns 20 to 58, rows 9 to 15), as text.
std::string box_row(const Screen& s, int r) { return scenario::text(s, 8 + r, 20, 58); }

// A box row: the text from the box's column 1, padded to its 39 columns.
std::string line(const std::string& text) { return text + std::string(39 - text.size(), ' '); }

const std::string kBlankBox = std::string(39, ' ');
const std::string kShade = repeat("░", 80);

std::string status_line(const std::string& words) {
  const std::string text = " " + words + "< Enter >";
  // Cyrillic letters are two bytes in UTF-8 but one cell on the screen.
  std::size_t cells = 0;
  for (unsigned char c : text) cells += (c & 0xC0) != 0x80;
  return text + std::string(80 - cells, ' ');
}

const std::string kBackdropStatus = status_line("Нажмите ");
const std::string kMenuStatus = status_line("Выберите пункт меню и нажмите ");
const std::string kMissingData = "Отсутствуют данные для решения задачи ...";

// The next key wait whose box row r reads `text`.
const Screen& next_box_row(Waits& w, int r, const std::string& text) {
  return w.next(8 + r, line(text), 20, 58);
}
const Screen& next_backdrop(Waits& w) { return w.next(25, kBackdropStatus); }
const Screen& next_menu(Waits& w) { return w.next(25, kMenuStatus); }

bool shows_missing_data(const Screen& s) { return scenario::text(s, 12, 20, 60) == kMissingData; }

class Dialog : public ::testing::Test {};

// The whole dialog with both numbers from a file and a few keys to encrypt.
TEST_F(Dialog, FromTheMenuAndBack) {
  RecordingBackend b;
  b.input = "3\n11\n";
  b.key(13);                  // the data item
  b.key(' ');                 // the key line
  b.type("Aa0\r");
  b.extended(75);             // Left
  b.type("!");
  b.key(27);
  b.key('x');                 // the backdrop
  scenario::choose(b, 0, 1);
  b.key('x');                 // the run page
  b.key('x');                 // the common wait after it
  scenario::choose(b, 1, 3);
  scenario::run(b);
  Waits w(b.key_waits);

  // The key line in the finished box, its shadow and the blue screen around.
  const Screen& key = next_box_row(w, 2, "  n=33, d=3, e=7");
  for (int r : {1, 3, 4, 5, 6, 7}) EXPECT_EQ(box_row(key, r), kBlankBox) << r;
  for (int row : {1, 8, 17, 25}) EXPECT_EQ(scenario::attr_letters(key, row, kLegend), std::string(80, 'B'));
  EXPECT_EQ(scenario::attr_letters(key, 9, kLegend), runs({{19, 'B'}, {39, 'y'}, {22, 'B'}}));
  for (int row = 10; row <= 15; ++row)
    EXPECT_EQ(scenario::attr_letters(key, row, kLegend), runs({{19, 'B'}, {39, 'y'}, {1, 'k'}, {21, 'B'}}))
        << row;
  EXPECT_EQ(scenario::attr_letters(key, 16, kLegend), runs({{20, 'B'}, {39, 'k'}, {21, 'B'}}));
  for (int row : {1, 16, 25}) EXPECT_EQ(console::row_text(key, row), std::string(80, ' '));
  EXPECT_TRUE(key.cursor_visible());
  EXPECT_EQ(rsa::d, 3);
  EXPECT_EQ(rsa::e, 7);

  // One key later the prompt covers the key line; the numbers start below it.
  const Screen& prompt = w.then();
  EXPECT_EQ(box_row(prompt, 2), line("  Vvodite vash text dla shifrovaniya:"));
  EXPECT_EQ(box_row(prompt, 3), kBlankBox);
  EXPECT_EQ(prompt.cursor_column(), 22);
  EXPECT_EQ(prompt.cursor_row(), 11);

  // One number for each key, the Left arrow's prefix among them.
  next_box_row(w, 3, "  32 ");
  next_box_row(w, 3, "  32 4 27 7 0 ");
  const Screen& before_esc = next_box_row(w, 3, "  32 4 27 7 0 15 0 ");
  EXPECT_EQ(scenario::attr_letters(before_esc, 11, kLegend, 20, 58), std::string(39, 'y'));

  // Esc ends the dialog: the backdrop with its short status line.
  const Screen& back = w.then();
  EXPECT_EQ(console::row_text(back, 2), kShade);
  EXPECT_EQ(console::row_text(back, 25), kBackdropStatus);
  EXPECT_FALSE(back.cursor_visible());
  EXPECT_EQ(rsa::fl, 1);

  // The run page is open now: two keys, and the backdrop drawn row by row first.
  next_menu(w);
  next_backdrop(w);
  EXPECT_EQ(console::row_text(w.then(), 25), kBackdropStatus);
  EXPECT_EQ(console::row_text(w.then(), 25), kMenuStatus);
  std::vector<int> pauses(20, 45);
  pauses.insert(pauses.end(), 24, 20);
  EXPECT_EQ(b.pauses, pauses);
  ASSERT_EQ(b.pause_screens.size(), 44u);
  const Screen& last_row_pause = b.pause_screens[43];
  EXPECT_EQ(console::row_text(last_row_pause, 23), kShade);
  EXPECT_EQ(console::row_text(last_row_pause, 24), std::string(80, ' '));
  for (std::size_t i = 20; i < 44; ++i)
    EXPECT_EQ(console::row_text(b.pause_screens[i], 25), std::string(80, ' ')) << i;
}

TEST_F(Dialog, BoxGrowsOneColumnEachSideAFrame) {
  RecordingBackend b;
  b.input = "3\n11\n";
  b.type("\r \x1bx");
  scenario::choose(b, 0, 3);
  scenario::run(b);
  ASSERT_GE(b.pause_screens.size(), 20u);

  // Each pause comes before its frame: the first shows the bare blue screen.
  for (int row = 1; row <= 25; ++row)
    EXPECT_EQ(scenario::attr_letters(b.pause_screens[0], row, kLegend), std::string(80, 'B')) << row;
  for (int i = 1; i < 20; ++i) {
    const Screen& s = b.pause_screens[static_cast<std::size_t>(i)];
    const int f = i - 1;  // the frame on the screen
    EXPECT_EQ(scenario::attr_letters(s, 8, kLegend), std::string(80, 'B')) << f;
    EXPECT_EQ(scenario::attr_letters(s, 9, kLegend), runs({{38 - f, 'B'}, {2 * f + 1, 'w'}, {41 - f, 'B'}}))
        << f;
    EXPECT_EQ(scenario::attr_letters(s, 12, kLegend),
              runs({{38 - f, 'B'}, {2 * f + 1, 'w'}, {1, 'k'}, {40 - f, 'B'}}))
        << f;
    EXPECT_EQ(scenario::attr_letters(s, 16, kLegend), runs({{39 - f, 'B'}, {2 * f + 1, 'k'}, {40 - f, 'B'}}))
        << f;
    EXPECT_EQ(scenario::attr_letters(s, 17, kLegend), std::string(80, 'B')) << f;
  }
}

// Numbers typed at the keyboard: the console's line editor echoes them in the box.
TEST_F(Dialog, TypedNumbers) {
  HeadlessBackend b;
  b.input_is_console = true;
  b.type("\r3\r11\r \x1bx");
  scenario::choose(b, 0, 3);
  scenario::run(b);
  Waits w(b.key_waits);

  const Screen& first = next_box_row(w, 2, "  Vvedite pervoe chislo:");
  EXPECT_EQ(scenario::attr_letters(first, 10, kLegend, 20, 58), runs({{2, 'w'}, {22, 'y'}, {15, 'w'}}));
  EXPECT_EQ(box_row(first, 3), kBlankBox);
  EXPECT_TRUE(first.cursor_visible());
  EXPECT_EQ(first.cursor_column(), 22);
  EXPECT_EQ(first.cursor_row(), 11);
  next_box_row(w, 3, "  3");

  const Screen& second = next_box_row(w, 2, "  Vvedite vtoroe chislo:");
  EXPECT_EQ(box_row(second, 3), kBlankBox);
  EXPECT_EQ(scenario::attr_letters(second, 10, kLegend, 20, 58), std::string(39, 'y'));
  next_box_row(w, 3, "  11");

  next_box_row(w, 2, "  n=33, d=3, e=7");
  next_box_row(w, 2, "  Vvodite vash text dla shifrovaniya:");
  EXPECT_EQ(rsa::fl, 1);
}

// "7 11" on one line answers both prompts: the second one takes no line of its own.
TEST_F(Dialog, TwoNumbersOnOneTypedLine) {
  HeadlessBackend b;
  b.input_is_console = true;
  b.type("\r7 11\r \x1bx");
  scenario::choose(b, 0, 3);
  scenario::run(b);
  Waits w(b.key_waits);
  next_box_row(w, 3, "  7 11");
  EXPECT_EQ(box_row(w.then(), 2), line("  n=77, d=7, e=43"));
}

// The console's line keys at the prompts: Esc drops a typed line and goes on below
// it; the line entered before is a template for F1 and F3.
TEST_F(Dialog, LineKeysAtThePrompts) {
  HeadlessBackend b;
  b.input_is_console = true;
  b.type("\r5");
  b.key(27);        // drops the 5
  b.type("11\r");
  b.extended(59);   // F1: "1"
  b.extended(61);   // F3: "11"
  b.type("\b3\r");
  b.type(" \x1bx");
  scenario::choose(b, 0, 3);
  scenario::run(b);
  Waits w(b.key_waits);

  const Screen& dropped = next_box_row(w, 3, "  5\\");
  EXPECT_EQ(box_row(dropped, 4), kBlankBox);
  EXPECT_EQ(dropped.cursor_column(), 22);
  EXPECT_EQ(dropped.cursor_row(), 12);
  const Screen& first = next_box_row(w, 4, "  11");
  EXPECT_EQ(box_row(first, 3), line("  5\\"));

  next_box_row(w, 2, "  Vvedite vtoroe chislo:");
  next_box_row(w, 3, "  1");
  next_box_row(w, 3, "  11");
  next_box_row(w, 3, "  13");
  next_box_row(w, 2, "  n=143, d=7, e=103");
}

struct EntryCase {
  std::string input;
  std::vector<std::string> notices;  // the first line of each notice, in order
  std::string key_line;
};

TEST_F(Dialog, RejectedNumbersAreAskedForAgain) {
  const std::string kNotPrime = "Odno ili oba chisla ne prostue";
  const std::string kTooLarge = "Proizvedenie chisel slishkom veliko";
  const EntryCase cases[] = {
      {"4\n9\n3\n11\n", {kNotPrime}, "n=33, d=3, e=7"},
      // Only the second is not prime; the first is asked again too.
      {"3\n9\n5\n7\n", {kNotPrime}, "n=35, d=5, e=5"},
      {"1\n3\n0\n3\n-7\n3\n2\n3\n", {kNotPrime, kNotPrime, kNotPrime}, "n=6, d=3, e=1"},
      {"017\n0x1F\n+5\n7\n", {kNotPrime}, "n=35, d=5, e=5"},
      {"08\n3\n11\n", {kNotPrime}, "n=33, d=3, e=7"},  // 0, then the 8
      {"70000\n3\n3\n11\n", {kNotPrime}, "n=33, d=3, e=7"},
      {"abc\n7\n3\n11\n", {kNotPrime}, "n=33, d=3, e=7"},
      {"181\n191\n3\n11\n", {kTooLarge}, "n=33, d=3, e=7"},
      {"191\n4\n181\n191\n11\n13\n", {kNotPrime, kTooLarge}, "n=143, d=7, e=103"},
      {"181 181\n", {}, "n=32761, d=7, e=23143"},
      {"7\n7\n", {}, "n=49, d=5, e=29"},
      {"2\n2\n", {}, "n=4, d=2, e=1"},
      {"101\n103\n", {}, "n=10403, d=7, e=8743"},
  };
  for (const EntryCase& c : cases) {
    SCOPED_TRACE(c.input);
    HeadlessBackend b;
    b.input = c.input;
    b.key(13);
    for (std::size_t i = 0; i < c.notices.size(); ++i) b.key('k');
    b.type(" \x1bx");
    scenario::choose(b, 0, 3);
    scenario::run(b);
    Waits w(b.key_waits);
    for (const std::string& notice : c.notices) {
      const Screen& s = next_box_row(w, 3, "  " + notice);
      for (int r : {1, 2, 6, 7}) EXPECT_EQ(box_row(s, r), kBlankBox) << r;
      EXPECT_EQ(box_row(s, 4), line("  Dla prodolgeniya -"));
      EXPECT_EQ(box_row(s, 5), line("  Nagmite lubyy klavishy..."));
      EXPECT_EQ(scenario::attr_letters(s, 11, kLegend, 20, 58), std::string(39, 'y'));
    }
    next_box_row(w, 2, "  " + c.key_line);
    // No notice but these.
    const auto notices = std::count_if(b.key_waits.begin(), b.key_waits.end(), [](const Screen& s) {
      return box_row(s, 4) == line("  Dla prodolgeniya -");
    });
    EXPECT_EQ(static_cast<std::size_t>(notices), c.notices.size());
    EXPECT_EQ(b.pauses.size(), 20u);  // one animation, however often the entry starts over
  }
}

TEST_F(Dialog, CipherNumbersWrapAndScrollTheBox) {
  HeadlessBackend b;
  b.input = "3\n11\n";
  b.type("\r ");
  b.type(std::string(65, 'A'));  // "32 " each
  b.type("a\x1bx");              // "4 "
  scenario::choose(b, 0, 3);
  scenario::run(b);
  Waits w(b.key_waits);

  const std::string full = "2 " + repeat("32 ", 12) + "3";  // a row that starts mid-number
  // Twelve numbers and a digit fill the first row; the rest of the number wraps.
  const Screen& wrapped = next_box_row(w, 4, "2 ");
  EXPECT_EQ(box_row(wrapped, 3), "  " + repeat("32 ", 12) + "3");
  // 64 numbers end one cell short of the bottom right corner: no scroll yet.
  const Screen& filled = next_box_row(w, 7, "2 " + repeat("32 ", 12));
  EXPECT_EQ(box_row(filled, 1), kBlankBox);
  EXPECT_EQ(box_row(filled, 2), line("  Vvodite vash text dla shifrovaniya:"));
  EXPECT_EQ(box_row(filled, 3), "  " + repeat("32 ", 12) + "3");
  for (int r : {4, 5, 6}) EXPECT_EQ(box_row(filled, r), full) << r;
  // The 65th writes the corner and the box moves up, the prompt with it.
  const Screen& scrolled = next_box_row(w, 7, "2 4 ");
  EXPECT_EQ(box_row(scrolled, 1), line("  Vvodite vash text dla shifrovaniya:"));
  EXPECT_EQ(box_row(scrolled, 2), "  " + repeat("32 ", 12) + "3");
  for (int r : {3, 4, 5, 6}) EXPECT_EQ(box_row(scrolled, r), full) << r;
  EXPECT_EQ(box_row(scrolled, 7), line("2 4 "));
  EXPECT_EQ(scenario::attr_letters(scrolled, 15, kLegend, 20, 59), runs({{39, 'y'}, {1, 'k'}}));
  EXPECT_EQ(scenario::attr_letters(scrolled, 16, kLegend, 20, 60), runs({{1, 'B'}, {39, 'k'}, {1, 'B'}}));
  EXPECT_EQ(console::row_text(scrolled, 8), std::string(80, ' '));
}

// Standard output to a file: its six texts go there and the screen keeps only the rest.
TEST_F(Dialog, RedirectedStandardOutput) {
  HeadlessBackend b;
  b.output_is_console = false;
  b.input = "4\n9\n3\n11\n";
  b.type("\rk A\x1bx");
  scenario::choose(b, 0, 3);
  scenario::run(b);
  EXPECT_EQ(b.output,
            "Odno ili oba chisla ne prostue"
            "Dla prodolgeniya -"
            "Nagmite lubyy klavishy..."
            "n=33, d=3, e=7"
            "Vvodite vash text dla shifrovaniya:");
  // The notice, the key line and the prompt took their keys at a blank box.
  Waits w(b.key_waits);
  next_menu(w);
  const Screen& numbers = next_box_row(w, 3, "  32 ");
  EXPECT_EQ(box_row(numbers, 2), kBlankBox);
  ASSERT_FALSE(w.passed().empty());
  for (const Screen& s : w.passed())
    for (int r = 1; r <= 7; ++r) EXPECT_EQ(box_row(s, r), kBlankBox) << r;
  EXPECT_EQ(rsa::fl, 1);
}

// Redirected, standard output goes to its file in blocks of 512 bytes as they
// fill, and what is left when the program ends.
TEST_F(Dialog, RedirectedOutputIsWrittenInBlocksOf512) {
  const std::string notice =
      "Odno ili oba chisla ne prostue" "Dla prodolgeniya -" "Nagmite lubyy klavishy...";
  const std::string key = "n=33, d=3, e=7" "Vvodite vash text dla shifrovaniya:";
  HeadlessBackend b;
  b.output_is_console = false;
  b.key(13);
  for (int i = 0; i < 10; ++i) {
    b.input += "4\n9\n";
    b.key('k');
  }
  b.input += "3\n11\n";
  b.type(" \x1bx");
  scenario::choose(b, 0, 3);
  std::size_t in_file = 0;  // at the last key wait
  b.on_key_wait = [&](const Screen&) { in_file = b.output.size(); };
  scenario::run(b);

  const std::string texts = repeat(notice, 10) + key;
  ASSERT_EQ(texts.size(), 779u);
  EXPECT_EQ(b.output, texts);
  EXPECT_EQ(b.output_writes, (std::vector<std::size_t>{512, 267}));
  EXPECT_EQ(in_file, 512u) << "the full block is written while the program runs, the rest at its end";
}

TEST_F(Dialog, ConsoleDeviceThatWillNotOpen) {
  for (bool to_console : {true, false}) {
    SCOPED_TRACE(to_console ? "output on the console" : "output to a file");
    RecordingBackend b;
    b.device_error = ENXIO;
    b.output_is_console = to_console;
    b.input = "3\n11\n";
    b.type("\rx");
    scenario::choose(b, 0, 1);
    b.key('x');  // the missing-data notice
    scenario::choose(b, 1, 3);
    scenario::run(b);

    EXPECT_EQ(b.output, to_console ? "" : "Oshibka pri otkrutii ystroistva " + std::to_string(ENXIO));
    // Nothing of the dialog was drawn: the backdrop follows at once.
    EXPECT_TRUE(b.pauses.empty());
    Waits w(b.key_waits);
    next_menu(w);
    const Screen& back = w.then();
    EXPECT_EQ(console::row_text(back, 1), kShade);
    EXPECT_EQ(console::row_text(back, 25), kBackdropStatus);
    w.next("the missing-data notice", shows_missing_data);
    EXPECT_EQ(rsa::fl, 0);
    EXPECT_TRUE(b.devices.empty());
  }
}

TEST_F(Dialog, DeviceFailingAfterACompletedDialogKeepsTheData) {
  HeadlessBackend b;
  b.input = "3\n11\n";
  b.type("\r \x1bx");  // a whole dialog
  b.on_key_wait = [&b](const Screen& s) {
    if (console::row_text(s, 25) == kBackdropStatus) b.device_error = EACCES;  // from its backdrop on
  };
  b.type("\rx");  // the device is gone
  scenario::choose(b, 0, 1);
  b.type("xx");  // the run page, not the missing-data notice
  scenario::choose(b, 1, 3);
  scenario::run(b);
  EXPECT_EQ(b.devices.size(), 1u);
  EXPECT_EQ(b.pauses.size(), 20u + 24);
  Waits w(b.key_waits);
  next_box_row(w, 2, "  n=33, d=3, e=7");
  next_backdrop(w);
  next_menu(w);
  EXPECT_EQ(console::row_text(w.then(), 25), kBackdropStatus);  // the second dialog draws nothing
  next_menu(w);
  next_backdrop(w);  // the run page
  EXPECT_TRUE(std::none_of(b.key_waits.begin(), b.key_waits.end(), shows_missing_data));
  EXPECT_EQ(rsa::fl, 1);
}

TEST_F(Dialog, EndOfInputClosesTheDialogWithoutData) {
  // At the first number, at the second, and after text that was no number.
  for (const char* input : {"", "  \n\n", "3\n", "abc\n"}) {
    SCOPED_TRACE(input);
    HeadlessBackend b;
    b.input = input;
    b.type("\rx");
    scenario::choose(b, 0, 1);
    b.key('x');
    scenario::choose(b, 1, 3);
    scenario::run(b);
    EXPECT_EQ(b.pauses.size(), 20u);
    Waits w(b.key_waits);
    next_menu(w);
    const Screen& back = w.then();
    EXPECT_EQ(console::row_text(back, 25), kBackdropStatus);
    EXPECT_FALSE(back.cursor_visible());
    w.next("the missing-data notice", shows_missing_data);
    EXPECT_EQ(rsa::fl, 0);
  }
}

// A standard stream that fails does not stop the program; the session names the
// first error of each stream when it ends.
TEST_F(Dialog, StreamErrorsAreKeptAndNamedAtTheEnd) {
  std::vector<std::string> failures;
  HeadlessBackend b;
  b.output_is_console = false;
  b.output_error = ENOSPC;
  b.input = "3\n11\n";
  b.type("\r A\x1bx");  // a whole dialog, whose texts cannot be written
  b.input_error = EISDIR;
  b.type("\rx");  // a second dialog, whose read fails
  scenario::choose(b, 0, 3);
  {
    console::Session session(b);
    shell::run();
    failures = session.end();
  }
  // Standard output is block-buffered: its error comes with the flush at the end.
  EXPECT_EQ(failures, (std::vector<std::string>{"standard input: " + std::string(std::strerror(EISDIR)),
                                                "standard output: " + std::string(std::strerror(ENOSPC))}));
  EXPECT_EQ(b.output, "");
  // The first dialog ran to its end; the second closed as at the end of input.
  Waits w(b.key_waits);
  next_box_row(w, 3, "  32 ");
  EXPECT_EQ(b.pauses.size(), 40u);
  EXPECT_EQ(console::row_text(b.key_waits.back(), 25), kMenuStatus);
  EXPECT_EQ(rsa::fl, 1);
}

// Once a dialog has completed, one that meets the end of input leaves the data in place.
TEST_F(Dialog, EndedFileEndsEveryLaterDialogAtOnce) {
  RecordingBackend b;
  b.input = "3\n11\n";
  b.type("\r \x1bx");  // a whole dialog
  b.type("\rx");       // the file has ended
  b.type("\rx");       // and again
  scenario::choose(b, 0, 1);
  b.type("xx");  // the run page
  scenario::choose(b, 1, 3);
  scenario::run(b);
  EXPECT_EQ(b.pauses.size(), 20u * 3 + 24);
  Waits w(b.key_waits);
  next_box_row(w, 2, "  n=33, d=3, e=7");
  next_backdrop(w);
  for (int dialog : {2, 3}) {
    next_menu(w);
    EXPECT_EQ(console::row_text(w.then(), 25), kBackdropStatus) << "dialog " << dialog << " takes no key";
  }
  // The run page, as after the first dialog: two keys.
  next_menu(w);
  next_backdrop(w);
  EXPECT_EQ(console::row_text(w.then(), 25), kBackdropStatus);
  EXPECT_EQ(console::row_text(w.then(), 25), kMenuStatus);
  EXPECT_EQ(rsa::fl, 1);
}

// The end-of-input key at the keyboard ends one dialog; the next reads afresh.
TEST_F(Dialog, EndOfInputKeyThenANewDialog) {
  HeadlessBackend b;
  b.input_is_console = true;
  b.type("\r\x04x");
  b.type("\r3\r11\r \x1bx");
  scenario::choose(b, 0, 3);
  scenario::run(b);
  Waits w(b.key_waits);
  next_box_row(w, 2, "  Vvedite pervoe chislo:");
  EXPECT_EQ(console::row_text(w.then(), 25), kBackdropStatus);
  next_menu(w);
  next_box_row(w, 2, "  Vvedite pervoe chislo:");
  next_box_row(w, 2, "  n=33, d=3, e=7");
  EXPECT_EQ(rsa::fl, 1);
}

TEST_F(Dialog, InputLeftOverIsReadByTheNextDialog) {
  HeadlessBackend b;
  b.input_is_console = true;
  b.type("\r7 11 3\r \x1bx");
  b.type("\r11\r \x1bx");
  scenario::choose(b, 0, 3);
  scenario::run(b);
  Waits w(b.key_waits);
  next_box_row(w, 2, "  n=77, d=7, e=43");
  // The 3 answers the first prompt of the second dialog, which waits at the second.
  next_menu(w);
  EXPECT_EQ(box_row(w.then(), 2), line("  Vvedite vtoroe chislo:"));
  next_box_row(w, 2, "  n=33, d=3, e=7");
}

using process_usage::open_descriptors;

TEST_F(Dialog, AThousandDialogsHoldOneDescriptor) {
  const int before = open_descriptors();
  ASSERT_GT(before, 0);
  HeadlessBackend b;
  int most = 0;
  b.on_key_wait = [&](const Screen&) { most = std::max(most, open_descriptors() - before); };
  for (int i = 0; i < 1000; ++i) {
    b.input += "3\n11\n";
    b.type("\r \x1bx");
  }
  scenario::choose(b, 0, 3);
  scenario::run(b);
  EXPECT_EQ(b.devices.size(), 1000u);
  EXPECT_EQ(b.pauses.size(), 20000u);
  EXPECT_EQ(most, 1) << "descriptors held at once";
  EXPECT_EQ(open_descriptors(), before) << "the session's end gives the last one back";
}

}  // namespace
