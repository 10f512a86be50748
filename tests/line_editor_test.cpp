#include "console/line_editor.h"

#include <gtest/gtest.h>

#include <deque>

#include "console/cp866.h"

namespace {

using console::EditedLine;
using console::LineEnd;
using console::Screen;

struct Typist {
  std::deque<int> keys;
  int operator()() {
    if (keys.empty()) throw std::runtime_error("no key left");
    const int k = keys.front();
    keys.pop_front();
    return k;
  }
};

EditedLine type(Screen& s, std::string_view keys) {
  Typist t;
  for (char c : keys) t.keys.push_back(static_cast<unsigned char>(c));
  return console::edit_line(s, std::ref(t));
}

std::string cells(const Screen& s, int row, int from, int to) {
  std::string out;
  for (int x = from; x <= to; ++x) out += static_cast<char>(s.cell(x, row).ch);
  return out;
}

TEST(LineEditor, EchoesAtTheCursorAndEndsWithEnter) {
  Screen s;
  s.window(20, 9, 58, 15);
  s.gotoxy(3, 3);
  s.textcolor(14);
  s.textbackground(15);
  const EditedLine line = type(s, "7 11\r");
  EXPECT_EQ(line.end, LineEnd::Enter);
  EXPECT_EQ(line.text, "7 11\n");
  EXPECT_EQ(cells(s, 11, 22, 25), "7 11");
  EXPECT_EQ(s.cell(22, 11).attr, 0x7E);
  EXPECT_EQ(s.cursor_column(), 20);  // carriage return and line feed
  EXPECT_EQ(s.cursor_row(), 12);
}

TEST(LineEditor, BackspaceErasesBackToTheStartAndNoFurther) {
  Screen s;
  s.write("ab");
  const EditedLine line = type(s, "12\b\b\b\b3\r");
  EXPECT_EQ(line.text, "3\n");
  EXPECT_EQ(cells(s, 1, 1, 5), "ab3  ");
}

TEST(LineEditor, BackspaceFollowsTheWrapBack) {
  Screen s;
  s.window(1, 1, 4, 3);
  const EditedLine line = type(s, "abcde\b\b\r");
  EXPECT_EQ(line.text, "abc\n");
  EXPECT_EQ(cells(s, 1, 1, 4), "abc ");
  EXPECT_EQ(cells(s, 2, 1, 4), "    ");
}

TEST(LineEditor, KeysPastTheLimitRingAndAreDropped) {
  Screen s;
  const EditedLine line = type(s, std::string(130, '9') + "\r");
  EXPECT_EQ(line.text, std::string(127, '9') + "\n");
  EXPECT_EQ(s.bells(), 3u);
}

TEST(LineEditor, EndOfInputOnlyAtTheStart) {
  for (char key : {'\x04', '\x1A'}) {
    Screen s;
    EXPECT_EQ(type(s, std::string(1, key)).end, LineEnd::EndOfInput);
    Screen t;
    const EditedLine line = type(t, std::string("5") + key + "\r");
    EXPECT_EQ(line.end, LineEnd::Enter);
    EXPECT_EQ(line.text, "5\n");
  }
}

TEST(LineEditor, CtrlCInterrupts) {
  Screen s;
  EXPECT_EQ(type(s, "12\x03").end, LineEnd::Interrupt);
}

TEST(LineEditor, ExtendedKeysAndControlKeysEditNothing) {
  Screen s;
  const EditedLine line = type(s, std::string("1\0K\x1b\x01" "2\r", 7));
  EXPECT_EQ(line.text, "12\n");
  EXPECT_EQ(cells(s, 1, 1, 3), "12 ");
}

TEST(LineEditor, CyrillicIsKeptAsItsByte) {
  Screen s;
  const EditedLine line = type(s, "\x8F\r");  // П
  EXPECT_EQ(line.text, "\x8F\n");
  EXPECT_EQ(s.cell(1, 1).ch, 0x8F);
}

TEST(LineEditor, EchoScrollsTheWindowAndBackspaceStillFindsItsCell) {
  Screen s;
  s.window(1, 1, 3, 2);
  s.gotoxy(1, 2);
  const EditedLine line = type(s, "abcd\b\r");
  // "abc" filled the bottom row and scrolled it up; "d" then stood on the new bottom row.
  EXPECT_EQ(line.text, "abc\n");
  EXPECT_EQ(cells(s, 1, 1, 3), "   ");  // the line feed of Enter scrolled once more
  EXPECT_EQ(s.scrolls(), 2u);
}

}  // namespace
