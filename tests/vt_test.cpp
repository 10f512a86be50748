/*
 * Feeds escape sequences to a fresh terminal in each test, then checks characters and colours cell
 * by cell. Position, colours, scroll region and partly read sequences carry over from one feed to
 * the next, so the order of feeds within a test matters. The last test compares the terminal with
 * a console screen drawn separately.
 */
#include "tests/support/vt.h"

#include <gtest/gtest.h>

#include "console/cp866.h"

namespace {

using vt::Terminal;
using namespace console::literals;

// Takes the row first, whereas cell() takes the column first; both ends of the 1-based column
// range are included.
std::string text(const Terminal& t, int row, int from, int to) {
  std::string out;
  for (int c = from; c <= to; ++c) out += console::to_utf8(t.cell(c, row).ch);
  return out;
}

TEST(Emulator, MovesAndColoursAsXterm) {
  Terminal t;
  t.feed("\x1b[2;3H\x1b[31;44mab\x1b[93m\x1b[48;5;2mc");
  EXPECT_EQ(text(t, 2, 3, 5), "abc");
  EXPECT_EQ(t.cell(3, 2).fg, 1);
  EXPECT_EQ(t.cell(3, 2).bg, 4);
  // Bright colours follow the eight dark ones: code 93 gives 8 + 3 = 11.
  EXPECT_EQ(t.cell(5, 2).fg, 11);
  EXPECT_EQ(t.cell(5, 2).bg, 2);
  EXPECT_EQ(t.cell(2, 2).bg, -1);
}

TEST(Emulator, WrapsOnlyWhenTheNextCharacterComes) {
  Terminal t;
  t.feed("\x1b[1;80Hx");
  EXPECT_EQ(text(t, 2, 1, 1), " ");
  t.feed("y");
  EXPECT_EQ(text(t, 1, 80, 80), "x");
  EXPECT_EQ(text(t, 2, 1, 1), "y");
  // A move in between cancels the wrap.
  t.feed("\x1b[3;80Hz\x1b[3;80Hw");
  EXPECT_EQ(text(t, 3, 80, 80), "w");
  EXPECT_EQ(text(t, 4, 1, 1), " ");
}

TEST(Emulator, ErasesWithTheCurrentBackground) {
  Terminal t;
  t.feed("\x1b[5;1Hhello\x1b[5;3H\x1b[42m\x1b[K");
  EXPECT_EQ(text(t, 5, 1, 4), "he  ");
  EXPECT_EQ(t.cell(1, 5).bg, -1);
  EXPECT_EQ(t.cell(80, 5).bg, 2);
  t.feed("\x1b[44m\x1b[H\x1b[2J");
  EXPECT_EQ(t.cell(1, 1).bg, 4);
  EXPECT_EQ(t.cell(80, 25).bg, 4);
  EXPECT_EQ(text(t, 5, 1, 2), "  ");
  // Erasing two cells at column 2 leaves "a", two blanks and "def"; deleting one then pulls the
  // rest left, giving "a def ".
  t.feed("\x1b[1;1Habcdef\x1b[1;2H\x1b[2X\x1b[1P");
  EXPECT_EQ(text(t, 1, 1, 6), "a def ");
}

TEST(Emulator, ReadsUtf8RepeatsAndLineGraphicsAcrossFeeds) {
  Terminal t;
  const std::string bytes = "Д░\x1b[2ba\x1b(0q\x1b(Bq";
  for (char c : bytes) t.feed(std::string(1, c));  // one byte at a time
  EXPECT_EQ(text(t, 1, 1, 7), "Д░░░a─q");
}

// A broken character shows as U+FFFD, and the byte that broke it is read as itself.
TEST(Emulator, ShowsBrokenUtf8AsOneReplacementEach) {
  Terminal t;
  // The literal is split after \xd0 because the hex escape would otherwise take in the "a".
  t.feed("\xd0" "a\xd0\x1b[1;5Hb\xe2\x96\xd0\x94\xff");
  EXPECT_EQ(text(t, 1, 1, 7), "\uFFFDa\uFFFD b\uFFFDД");
  EXPECT_EQ(text(t, 1, 8, 8), "\uFFFD");
}

TEST(Emulator, ScrollsInsideItsRegion) {
  Terminal t;
  t.feed("\x1b[1;1H1\x1b[2;1H2\x1b[3;1H3\x1b[4;1H4\x1b[5;1H5");
  t.feed("\x1b[2;4r\x1b[4;1H\n");
  EXPECT_EQ(text(t, 1, 1, 1) + text(t, 2, 1, 1) + text(t, 3, 1, 1) + text(t, 4, 1, 1) + text(t, 5, 1, 1),
            "134 5");  // the new bottom row of the region is blank
  // Reverse index on the region's top row scrolls it down, so row 2 becomes blank.
  t.feed("\x1b[2;1H\x1bM");
  EXPECT_EQ(text(t, 2, 1, 1) + text(t, 3, 1, 1) + text(t, 4, 1, 1), " 34");
}

TEST(Emulator, DifferenceNamesTheFirstWrongCell) {
  console::Screen screen;
  // The console numbers yellow 14 and blue 1, where the escape codes give 11 and 4.
  screen.textcolor(14);
  screen.textbackground(1);
  screen.clrscr();
  screen.gotoxy(5, 3);
  screen.write("Д"_cp866);

  Terminal t;
  t.feed("\x1b[44m\x1b[2J\x1b[3;5H\x1b[93mД");
  EXPECT_EQ(t.difference(screen), "");
  // Bold with a dark colour is the bright one, as 8-colour terminals draw it.
  t.feed("\x1b[3;5H\x1b[1;33mД");
  EXPECT_EQ(t.difference(screen), "");
  t.feed("\x1b[22m\x1b[3;5H\x1b[33mД");  // plain dark yellow is wrong
  EXPECT_NE(t.difference(screen).find("column 5, row 3"), std::string::npos) << t.difference(screen);
  // Column 5 is repaired first, or it would still be the first difference reported.
  t.feed("\x1b[3;5H\x1b[93mД\x1b[25;80H\x1b[42m ");
  EXPECT_NE(t.difference(screen).find("column 80, row 25"), std::string::npos) << t.difference(screen);
}

}  // namespace
