#include "tests/support/cost.h"

#include <gtest/gtest.h>

#include "bench/reference_colours.h"
#include "bench/screen_costs.h"
#include "bench/tour_script.h"
#include "console/terminal/colours.h"
#include "console/cp866.h"

namespace {

using vt::Pen;
using console::Screen;
using namespace console::literals;

// A screen of default blanks with some text written at a place in an attribute.
Screen with_text(int column, int row, const char* cp866, int attr = 0x07) {
  Screen s;
  s.textcolor(attr & 0x8F);
  s.textbackground((attr >> 4) & 7);
  s.gotoxy(column, row);
  s.write(cp866);
  return s;
}

TEST(Cost, CursorMoveCountsTheDigitsOfRowAndColumn) {
  struct Case {
    int column, row;
    std::size_t bytes;
  } cases[] = {{1, 1, 6}, {11, 1, 7}, {1, 25, 7}, {80, 25, 8}};
  for (const Case& c : cases)
    EXPECT_EQ(vt::cursor_move_bytes(c.column, c.row), c.bytes) << c.column << "," << c.row;
}

TEST(Cost, SameScreenCostsNothing) {
  Pen pen;
  const Screen s = with_text(5, 3, "abc");
  EXPECT_EQ(vt::lower_bound(&s, s, pen), 0u);
}

TEST(Cost, OneCellFromUnknownColoursNeedsMoveBothColoursAndItsByte) {
  Pen pen;
  const Screen before;
  const Screen after = with_text(5, 3, "x", 0x1E);
  // "\e[3;5H" + "\e[93;44m" + "x"
  EXPECT_EQ(vt::lower_bound(&before, after, pen), 6u + 8u + 1u);
  // The pen now draws yellow on blue: the same change again needs no colour.
  const Screen later = with_text(5, 3, "y", 0x1E);
  EXPECT_EQ(vt::lower_bound(&after, later, pen), 6u + 1u);
}

TEST(Cost, OnlyTheColourThatDiffersIsChanged) {
  Pen pen;
  const Screen before;
  const Screen first = with_text(1, 1, "a", 0x17);
  vt::lower_bound(&before, first, pen);
  const Screen second = with_text(1, 1, "a", 0x14);  // red instead of light gray, same blue
  EXPECT_EQ(vt::lower_bound(&first, second, pen), 6u + 5u + 1u);
}

TEST(Cost, BlinkIsSwitchedOnAndOff) {
  Pen pen{7, 0, 0};
  const Screen before;
  const Screen blinking = with_text(1, 1, "a", 0x87);
  EXPECT_EQ(vt::lower_bound(&before, blinking, pen), 6u + 4u + 1u);                // "\e[5m"
  EXPECT_EQ(vt::lower_bound(&blinking, with_text(1, 1, "b"), pen), 6u + 5u + 1u);  // "\e[25m"
}

TEST(Cost, CharactersCountTheirUtf8Bytes) {
  struct Case {
    const char* text;
    std::size_t bytes;
  } cases[] = {{"A", 1}, {"Д"_cp866, 2}, {"░"_cp866, 3}, {"█"_cp866, 3}, {"\x01", 3}};
  for (const Case& c : cases) {
    Pen pen{7, 0, 0};
    const Screen before;
    EXPECT_EQ(vt::lower_bound(&before, with_text(1, 1, c.text), pen), 6u + c.bytes) << c.text;
  }
}

TEST(Cost, EachRunOfChangedCellsNeedsOneMove) {
  Pen pen{7, 0, 0};
  const Screen before = with_text(1, 2, "aaaaa");
  EXPECT_EQ(vt::lower_bound(&before, with_text(1, 2, "abbba"), pen), 6u + 3u);
  EXPECT_EQ(vt::lower_bound(&before, with_text(1, 2, "babab"), pen), 3 * 6u + 3u);
  // A run stops at the end of its row.
  Screen wide = before;
  wide.gotoxy(80, 2);
  wide.write("zz");
  EXPECT_EQ(vt::lower_bound(&before, wide, pen), 7u + 1u + 6u + 1u);
}

TEST(Cost, BlankThatKeepsItsBackgroundHasNotChanged) {
  Screen before, after;
  before.textcolor(1);
  before.textbackground(7);
  before.clrscr();
  after.textcolor(4);  // only the foreground of every blank differs
  after.textbackground(7);
  after.clrscr();
  Pen pen;
  EXPECT_EQ(vt::lower_bound(&before, after, pen), 0u);
  after.textbackground(2);
  after.clrscr();
  // Every cell changed: one move a row, the background once, 2000 blanks.
  const std::size_t moves = 9 * 6 + 16 * 7;
  EXPECT_EQ(vt::lower_bound(&before, after, pen), moves + 5 + 2000);
}

TEST(Cost, WithNoScreenBeforeEveryCellCounts) {
  Pen pen;
  const Screen blank;
  // Blanks show only their background, so the foreground is never set.
  EXPECT_EQ(vt::lower_bound(nullptr, blank, pen), 9 * 6 + 16 * 7 + 5 + 2000u);
}

TEST(Cost, FullRepaintWritesEveryCellAndEveryColourChange) {
  const Screen blank;
  const std::size_t rows = 9 * 6 + 16 * 7;
  EXPECT_EQ(vt::full_repaint(blank), rows + 8 + 2000);
  // Two colour changes more for one differently coloured cell in the middle.
  EXPECT_EQ(vt::full_repaint(with_text(40, 12, "x", 0x1E)), rows + 3 * 8 + 2000);
}

// The colours as the terminal is sent them: on one of 256, the nearest entries.
TEST(Cost, ColoursCountTheParametersTheTerminalIsSent) {
  const vt::Display display(console::vga_256_colours());
  Pen pen;
  const Screen before;
  const Screen after = with_text(5, 3, "x", 0x1E);
  // "\e[3;5H" + "\e[38;5;227;48;5;19m" + "x"
  EXPECT_EQ(vt::lower_bound(&before, after, pen, display), 6u + 19u + 1u);
  const Screen brown = with_text(5, 3, "x", 0x16);
  EXPECT_EQ(vt::lower_bound(&after, brown, pen, display), 6u + 11u + 1u);  // "\e[38;5;130m"
}

// In a larger terminal the picture's moves go to its middle, and the first screen
// pays for the black border around it: a move to each of its runs, a blank a cell.
TEST(Cost, ALargerTerminalMovesIntoTheMiddleAndPaysTheBorderOnce) {
  vt::Display large;
  large.columns = 100, large.rows = 31;
  const Screen blank;
  Pen small_pen, large_pen;
  const std::size_t small_first = vt::lower_bound(nullptr, blank, small_pen);
  const std::size_t large_first = vt::lower_bound(nullptr, blank, large_pen, large);
  EXPECT_GT(large_first, small_first + (100 * 31 - 80 * 25));
  EXPECT_LT(large_first, small_first + (100 * 31 - 80 * 25) + (6 + 25 * 2) * 9 + 25 * 2);
  // "\e[8;15H" for the cell at 5,5 of the picture: 3 rows and 10 columns of border before it.
  const Screen later = with_text(5, 5, "x");
  EXPECT_EQ(vt::lower_bound(&blank, later, small_pen), 6u + 5u + 1u);
  EXPECT_EQ(vt::lower_bound(&blank, later, large_pen, large), 7u + 5u + 1u);
}

TEST(Reference, DrawsThe256ColoursTheProgramPicks) {
  // Curses numbers its colours the ANSI way: red and blue swapped from the PC's.
  constexpr int kPcOfCurses[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  for (int curses = 0; curses < 8; ++curses)
    EXPECT_EQ(kReference256[curses], console::nearest_256(kPcOfCurses[curses])) << "curses colour " << curses;
}

TEST(TourScreens, MenuTourCostsWhatItsScreensNeed) {
  const auto tour = bench::menu_tour();
  const bench::TourScreens screens = bench::tour_screens(tour);
  ASSERT_EQ(screens.error, "");
  ASSERT_EQ(screens.steps.size(), tour.size());
  // Cell bytes of the first screen: menu row 44 captions (30 Cyrillic letters) and
  // 36 blocks, 23 rows of shade, the status line (25 Cyrillic letters).
  const std::size_t cells = (44 + 30) + 36 * 3 + 23 * 80 * 3 + (80 + 25);
  EXPECT_GT(screens.steps[0].lower_bound, cells);
  EXPECT_LT(screens.steps[0].lower_bound, cells + 25 * 8 + 10 * 8);
  // Right from the first item: columns 1 to 20 of the top row change in one run;
  // the pen still draws the status line's blue on light gray, so the first
  // caption needs black and the second green.
  EXPECT_EQ(screens.steps[1].lower_bound, 6u + 5 + 16 + 5 + 16);
  EXPECT_EQ(screens.steps[1].frames, 1u);
  EXPECT_EQ(screens.steps[1].pause_ms, 0);
  EXPECT_EQ(screens.ends[1].cell(11, 1).attr, 0x20);
  EXPECT_EQ(screens.ends[1].cell(1, 1).attr, 0x70);
  // The exit clears to light gray on green.
  EXPECT_EQ(screens.ends[4].cell(40, 12).attr, 0x27);
  EXPECT_EQ(screens.steps[4].full_repaint, 9 * 6 + 16 * 7 + 8 + 2000u);
}

TEST(TourScreens, PausesBelongToTheStepThatTakesThem) {
  // Enter on the run item without data shows only the notice; with data the
  // page's backdrop pauses 24 times for 20 ms. A tour that reaches the page
  // needs the dialog, so only the notice is played here.
  std::vector<bench::Step> tour = {{"first screen"}, {"Right", bench::KeyKind::Right}};
  tour.push_back({"Enter: notice", bench::KeyKind::Byte, '\r'});
  tour.push_back({"key", bench::KeyKind::Byte, ' '});
  for (int i = 0; i < 2; ++i) tour.push_back({"Right", bench::KeyKind::Right});
  tour.push_back({"Enter: exit", bench::KeyKind::Byte, '\r'});
  const bench::TourScreens screens = bench::tour_screens(tour);
  ASSERT_EQ(screens.error, "");
  for (const auto& step : screens.steps) EXPECT_EQ(step.pause_ms, 0);
  EXPECT_EQ(screens.ends[2].cell(20, 12).ch, static_cast<unsigned char>("О"_cp866[0]));
  EXPECT_EQ(screens.ends[3].cell(1, 1).ch, ' ');  // back at the menu
}

TEST(TourScreens, ATourTheProgramDoesNotFollowIsReported) {
  auto tour = bench::menu_tour();
  tour.push_back({"Right after the end", bench::KeyKind::Right});
  EXPECT_NE(bench::tour_screens(tour).error.find("keys of the tour left"), std::string::npos);

  tour = bench::menu_tour();
  tour.pop_back();  // never chooses the exit item
  EXPECT_NE(bench::tour_screens(tour).error, "");
}

// The pty answers each question for the device attributes once, wherever the
// program's writes cut it, and nothing else it sends.
TEST(Tour, DeviceAttributeQuestionsAreCountedOnceAcrossPieces) {
  struct Case {
    std::vector<std::string> pieces;
    int questions;
  } cases[] = {
      {{"\x1b[?1036s\x1b[?1036h\x1b[>4;2m\x1b[?u\x1b[c"}, 1},
      {{"\x1b[0c", "text\x1b[c\x1b[c"}, 3},
      {{"abc\x1b", "[", "c"}, 1},
      {{"\x1b[0", "c"}, 1},
      {{"\x1b[>c\x1b[1c\x1b[?1c\x1b[38;5;227m\x1b" "c\x1b[H"}, 0},
      {{"\x1b\x1b[c"}, 1},
      {{""}, 0},
  };
  for (const Case& c : cases) {
    std::string output;
    std::size_t from = 0;
    int questions = 0;
    for (const std::string& piece : c.pieces) {
      output += piece;
      questions += bench::device_attribute_questions(output, from);
    }
    EXPECT_EQ(questions, c.questions) << testing::PrintToString(c.pieces);
  }
}

}  // namespace
