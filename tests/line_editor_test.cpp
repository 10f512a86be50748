/*
 * Feeds scripted keys to console::edit_line on an in-memory Screen and checks the line that comes
 * back, how it ended, and what the echo left in the cells. The type helper queues a string's bytes
 * in a Typist, which the editor calls for one key at a time. Cell, cursor and scroll checks then
 * read the same Screen, in absolute coordinates even when a window is set.
 */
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
    // An editor that reads on past its script fails the test here instead of waiting forever, so a
    // script has to contain the key that ends the line.
    if (keys.empty()) throw std::runtime_error("no key left");
    const int k = keys.front();
    keys.pop_front();
    return k;
  }
};

EditedLine type(Screen& s, std::string_view keys, std::string_view last = {},
                std::size_t limit = console::kLineLimit) {
  Typist t;
  // The cast keeps CP866 bytes from 0x80 up positive where char is signed: 0x8F arrives as 143,
  // not -113.
  for (char c : keys) t.keys.push_back(static_cast<unsigned char>(c));
  return console::edit_line(s, std::ref(t), last, limit);
}

// The keys as getch gives them: F1, F3 and Right are extended.
const std::string kF1("\0\x3b", 2), kF3("\0\x3d", 2), kRight("\0\x4d", 2);

// Both end columns are included, so 22 to 25 gives four characters.
std::string cells(const Screen& s, int row, int from, int to) {
  std::string out;
  for (int x = from; x <= to; ++x) out += static_cast<char>(s.cell(x, row).ch);
  return out;
}

TEST(LineEditor, EchoesAtTheCursorAndEndsWithEnter) {
  Screen s;
  s.window(20, 9, 58, 15);
  // Window-relative (3, 3) in a window starting at column 20, row 9 is screen column 22, row 11.
  s.gotoxy(3, 3);
  s.textcolor(14);
  s.textbackground(15);
  const EditedLine line = type(s, "7 11\r");
  EXPECT_EQ(line.end, LineEnd::Enter);
  EXPECT_EQ(line.text, "7 11\n");
  EXPECT_EQ(cells(s, 11, 22, 25), "7 11");
  // Background 15 keeps only its low three bits, 7, and text colour 14 is E, hence 0x7E.
  EXPECT_EQ(s.cell(22, 11).attr, 0x7E);
  EXPECT_EQ(s.cursor_column(), 20);  // carriage return and line feed
  EXPECT_EQ(s.cursor_row(), 12);
}

TEST(LineEditor, BackspaceErasesBackToTheStartAndNoFurther) {
  Screen s;
  s.write("ab");
  // Two backspaces erase "12"; the other two find the line empty and must leave the "ab" written
  // before it.
  const EditedLine line = type(s, "12\b\b\b\b3\r");
  EXPECT_EQ(line.text, "3\n");
  EXPECT_EQ(cells(s, 1, 1, 5), "ab3  ");
}

TEST(LineEditor, BackspaceFollowsTheWrapBack) {
  Screen s;
  s.window(1, 1, 4, 3);
  // "abcd" fills the four-column row and "e" wraps to the next, so the second backspace has to
  // climb back a row to clear "d".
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
  // After a "5" the same key neither ends the line nor enters it.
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
  // There is no Enter in the script, so the interrupt must end the line by itself, with characters
  // already typed.
  EXPECT_EQ(type(s, "12\x03").end, LineEnd::Interrupt);
}

TEST(LineEditor, ExtendedKeysAndControlKeysEditNothing) {
  Screen s;
  // The explicit length, 9, carries the string past its embedded zeros. K and \x3c are second
  // halves of extended keys and must not be taken as typed characters.
  const EditedLine line = type(s, std::string("1\0K\0\x3c\x02\x01" "2\r", 9));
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

// Esc drops the line typed so far: it stays on the screen with a backslash, and
// the new one begins on the next row, at the column the first began.
TEST(LineEditor, EscDropsTheLineAndGoesOnBelowAtItsColumn) {
  Screen s;
  s.window(20, 9, 58, 15);
  s.gotoxy(3, 3);
  // The literal is split because a hex escape would otherwise swallow the 7 as another digit.
  const EditedLine line = type(s, "12\x1b" "7\b9\r");
  EXPECT_EQ(line.text, "9\n");
  EXPECT_EQ(cells(s, 11, 20, 26), "  12\\  ");
  EXPECT_EQ(cells(s, 12, 20, 26), "  9    ");
  // Backspace stops at the new line's start.
  Screen t;
  t.gotoxy(4, 1);
  EXPECT_EQ(type(t, "ab\x1b\b\bc\r").text, "c\n");
  EXPECT_EQ(cells(t, 1, 1, 7), "   ab\\ ");
  EXPECT_EQ(cells(t, 2, 1, 7), "   c   ");
}

TEST(LineEditor, EscOnTheBottomRowScrollsTheWindow) {
  Screen s;
  s.window(1, 1, 10, 2);
  s.gotoxy(3, 2);
  const EditedLine line = type(s, "ab\x1b" "c\r");
  EXPECT_EQ(line.text, "c\n");
  EXPECT_EQ(s.scrolls(), 2u);  // the fresh line, then Enter's line feed
  EXPECT_EQ(cells(s, 1, 1, 10), "  c       ");
}

// The place in the template follows the length of the line: after "77", F3 copies from the third
// character, "1 191", giving "771 191".
TEST(LineEditor, TheLastLineIsATemplate) {
  struct Case {
    const char* name;
    std::string keys;
    std::string text;
  };
  const Case cases[] = {
      {"F3 brings all of it", kF3 + "\r", "181 191"},
      {"F3 brings the rest after what was typed", "18" + kF3 + "\r", "181 191"},
      {"typed characters take the place of the template's", "77" + kF3 + "\r", "771 191"},
      {"F1 and Right one character each", kF1 + kRight + kF1 + "\r", "181"},
      {"and F3 the rest after them", kF1 + "9" + kF3 + "\r", "191 191"},
      {"Backspace goes back in the template too", kF3 + "\b\b\b" + kF1 + "\r", "181 1"},
      {"past its end there is nothing to bring", kF3 + kF1 + kRight + kF3 + "2\r", "181 1912"},
      {"after Esc, from its start again", "55\x1b" + kF1 + kF1 + "\r", "18"},
  };
  for (const Case& c : cases) {
    Screen s;
    const EditedLine line = type(s, c.keys, "181 191");
    EXPECT_EQ(line.text, c.text + "\n") << c.name;
    EXPECT_EQ(s.bells(), 0u) << c.name;
  }
  Screen s;
  const EditedLine line = type(s, kF3 + "\r", "18");
  EXPECT_EQ(cells(s, 1, 1, 3), "18 ") << "the copy is echoed";
  EXPECT_EQ(type(s, kF1 + kF3 + "\r", "").text, "\n") << "no template yet";
}

TEST(LineEditor, TheTemplateStopsAtTheLimit) {
  Screen s;
  EXPECT_EQ(type(s, kF3 + "\r", "abcdef", 4).text, "abcd\n");
  EXPECT_EQ(s.bells(), 0u);
  // Here the template still has "e" to offer but the line is full, whereas F1 past the template's
  // own end stays silent.
  EXPECT_EQ(type(s, "abcd" + kF1 + "\r", "abcdef", 4).text, "abcd\n");
  EXPECT_EQ(s.bells(), 1u) << "F1 past the limit rings as a typed key would";
}

}  // namespace
