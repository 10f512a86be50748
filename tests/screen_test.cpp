/*
 * Drives a Screen through its window, cursor, colour and write calls and reads the result back
 * from cells, cursor position and the scroll and bell counters. Cells and cursor positions are
 * read in screen coordinates from 1, while gotoxy takes positions relative to the current window,
 * so expected values carry the window's offset. The table tests build a new Screen for each case,
 * so no window, colour or cursor leaks from one case into the next.
 */
#include "console/screen.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using console::Rect;
using console::Screen;

// Both end columns are included, and the characters are raw screen bytes, so an untouched cell
// reads as a space.
std::string row(const Screen& s, int r, int from, int to) {
  std::string out;
  for (int x = from; x <= to; ++x) out += static_cast<char>(s.cell(x, r).ch);
  return out;
}

// The edges are inclusive: 5,5,5,5 is a window of one cell and is accepted. The refused cases have
// an edge off the 80 by 25 screen or a pair of edges reversed.
struct WindowCase {
  int l, t, r, b;
  bool accepted;
};

TEST(ScreenWindow, AcceptsOnlyWindowsInsideTheScreen) {
  const WindowCase cases[] = {
      {1, 1, 80, 25, true},  {20, 9, 58, 15, true}, {5, 5, 5, 5, true},   {0, 1, 80, 25, false},
      {1, 0, 80, 25, false}, {1, 1, 81, 25, false}, {1, 1, 80, 26, false}, {10, 5, 9, 6, false},
      {10, 6, 12, 5, false}, {-3, 1, 4, 2, false},
  };
  for (const auto& c : cases) {
    Screen s;
    // This window and gotoxy(3, 3) leave the cursor at 12,12 (10 + 3 - 1), away from any corner,
    // so a refused call that still homed the cursor would show.
    s.window(10, 10, 20, 20);
    s.gotoxy(3, 3);
    s.window(c.l, c.t, c.r, c.b);
    SCOPED_TRACE(std::to_string(c.l) + "," + std::to_string(c.t) + "," + std::to_string(c.r) +
                 "," + std::to_string(c.b));
    if (c.accepted) {
      EXPECT_EQ(s.current_window(), (Rect{c.l, c.t, c.r, c.b}));
      EXPECT_EQ(s.cursor_column(), c.l);
      EXPECT_EQ(s.cursor_row(), c.t);
    } else {
      EXPECT_EQ(s.current_window(), (Rect{10, 10, 20, 20}));
      EXPECT_EQ(s.cursor_column(), 12);  // the cursor is left alone too
      EXPECT_EQ(s.cursor_row(), 12);
    }
  }
}

TEST(ScreenGotoxy, MovesWithinTheWindowAndIgnoresTheRest) {
  struct Case {
    int x, y;
    int column, row;  // where the cursor ends, on the screen
  };
  const Case cases[] = {
      {1, 1, 20, 9},  {39, 7, 58, 15}, {3, 2, 22, 10}, {40, 1, 22, 10},
      {1, 8, 22, 10}, {0, 1, 22, 10},  {1, 0, 22, 10}, {-1, -1, 22, 10},
  };
  for (const auto& c : cases) {
    Screen s;
    // The window is 39 columns by 7 rows, so 39,7 is the last position inside and 40 or 8 the
    // first outside. The refused moves stay at 22,10, where gotoxy(3, 2) put the cursor.
    s.window(20, 9, 58, 15);
    s.gotoxy(3, 2);
    s.gotoxy(c.x, c.y);
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    EXPECT_EQ(s.cursor_column(), c.column);
    EXPECT_EQ(s.cursor_row(), c.row);
  }
}

TEST(ScreenColours, TextcolorAndTextbackgroundKeepTheirOwnBits) {
  struct Case {
    int start, fg, bg;
    int attr;
  };
  const Case cases[] = {
      {0x07, 4, 15, 0x74},   // background 15 shows 7
      {0x07, 1, 13, 0x51},   // background 13 shows 5
      {0x00, 14, 1, 0x1E},   // yellow on blue
      {0x00, 0x8F, 0, 0x8F}, // the blink bit goes with the foreground
      {0x00, 0x1C, 0, 0x0C}, // bits 4 to 6 of a foreground are dropped
      {0x07, 0, 2, 0x20},
  };
  for (const auto& c : cases) {
    Screen s;
    // The two calls build the starting attribute from its halves: 0x07 gives background 0 and
    // foreground 7.
    s.textbackground(c.start >> 4);
    s.textcolor(c.start & 0x8F);
    s.textcolor(c.fg);
    s.textbackground(c.bg);
    EXPECT_EQ(s.attribute(), c.attr) << c.fg << " on " << c.bg;
  }
}

TEST(ScreenWrite, WrapsAtTheWindowsRightEdge) {
  Screen s;
  // Five columns wide: five letters fill row 3, three go to row 4, and the cursor ends at column
  // 11 + 3 = 14.
  s.window(11, 3, 15, 6);
  s.write("abcdefgh");
  EXPECT_EQ(row(s, 3, 11, 15), "abcde");
  EXPECT_EQ(row(s, 4, 11, 15), "fgh  ");
  EXPECT_EQ(s.cursor_column(), 14);
  EXPECT_EQ(s.cursor_row(), 4);
  EXPECT_EQ(s.cell(16, 3).ch, ' ');  // nothing outside the window
}

TEST(ScreenWrite, TheBottomRightCellScrollsAtOnce) {
  Screen s;
  s.window(1, 1, 3, 2);
  s.write("abcdef");
  // The sixth byte filled the bottom-right cell: the window has already moved up.
  EXPECT_EQ(row(s, 1, 1, 3), "def");
  EXPECT_EQ(row(s, 2, 1, 3), "   ");
  EXPECT_EQ(s.cursor_column(), 1);
  EXPECT_EQ(s.cursor_row(), 2);
  EXPECT_EQ(s.scrolls(), 1u);
}

TEST(ScreenWrite, ScrollFillsTheNewRowInTheCurrentAttributeAndKeepsTheOutside) {
  Screen s;
  s.write("X");  // outside the window below
  // Nine letters fill this 3 by 3 window exactly, so the last one scrolls it. The X shares row 1
  // with the window, so a scroll that moved whole rows would carry it away.
  s.window(2, 1, 4, 3);
  s.textbackground(1);
  s.write("abcdefghi");
  EXPECT_EQ(row(s, 1, 2, 4), "def");
  EXPECT_EQ(row(s, 2, 2, 4), "ghi");
  EXPECT_EQ(row(s, 3, 2, 4), "   ");
  EXPECT_EQ(s.cell(2, 3).attr, 0x17);
  EXPECT_EQ(s.cell(1, 1).ch, 'X');
}

TEST(ScreenWrite, FullScreenWritesOfEightyByTwentyFourLeaveTheCursorOnRow25) {
  Screen s;
  // The last byte fills column 80 of row 24, and the wrap only moves down to row 25; nothing
  // scrolls until that row is passed.
  for (int i = 0; i < 80 * 24; ++i) s.put(0xB0);
  EXPECT_EQ(s.cursor_column(), 1);
  EXPECT_EQ(s.cursor_row(), 25);
  EXPECT_EQ(s.scrolls(), 0u);
}

TEST(ScreenControlBytes, BellBackspaceLineFeedCarriageReturn) {
  struct Case {
    const char* bytes;
    int column, row;
    std::string row1;
  };
  // Window columns 5 to 10, rows 2 to 4.
  const Case cases[] = {
      {"ab\a", 7, 2, "ab    "},
      {"ab\b", 6, 2, "ab    "},
      {"\b\b", 5, 2, "      "},  // not past the left edge
      {"ab\bc", 7, 2, "ac    "},
      {"ab\nc", 8, 3, "ab    "},  // line feed keeps the column
      {"abc\rd", 6, 2, "dbc   "},
      {"\r\n", 5, 3, "      "},
      {"abcdef\b", 5, 3, "abcdef"},  // after the wrap, the left edge holds it
  };
  for (const auto& c : cases) {
    Screen s;
    s.window(5, 2, 10, 4);
    s.write(c.bytes);
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(s.cursor_column(), c.column);
    EXPECT_EQ(s.cursor_row(), c.row);
    // Only the window's top row is compared; the c written after a line feed shows through the
    // cursor alone, at column 8 of row 3.
    EXPECT_EQ(row(s, 2, 5, 10), c.row1);
  }
  Screen s;
  s.write("\a\a");
  EXPECT_EQ(s.bells(), 2u);
  EXPECT_EQ(s.cell(1, 1).ch, ' ');
}

TEST(ScreenControlBytes, LineFeedOnTheBottomRowScrolls) {
  Screen s;
  s.window(1, 1, 4, 2);
  // The first line feed reaches the bottom row and the second scrolls, which pushes "ab" out of
  // the window before "cd" is written.
  s.write("ab\r\n\ncd");
  EXPECT_EQ(row(s, 1, 1, 4), "    ");
  EXPECT_EQ(row(s, 2, 1, 4), "cd  ");
  EXPECT_EQ(s.scrolls(), 1u);
}

TEST(ScreenClear, FillsOnlyTheWindowAndHomesTheCursor) {
  Screen s;
  s.textbackground(2);
  s.clrscr();
  s.window(3, 3, 4, 4);
  s.textbackground(1);
  // Moves the cursor off the window's first cell, so that the homing done by clrscr can be seen.
  s.gotoxy(2, 2);
  s.clrscr();
  EXPECT_EQ(s.cell(3, 3).attr, 0x17);
  EXPECT_EQ(s.cell(4, 4).attr, 0x17);
  EXPECT_EQ(s.cell(5, 4).attr, 0x27);
  EXPECT_EQ(s.cell(2, 3).attr, 0x27);
  EXPECT_EQ(s.cursor_column(), 3);
  EXPECT_EQ(s.cursor_row(), 3);
}

}  // namespace
