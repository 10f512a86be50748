#include <gtest/gtest.h>

#include "scenario.h"
#include "tests/support/headless.h"

namespace {

using console::HeadlessBackend;
using scenario::Legend;
using scenario::repeat;
using scenario::runs;
using scenario::Waits;

// Black on green, black on light gray, light gray blocks, blue shade, red text.
const Legend kLegend = {{'g', 0x20}, {'w', 0x70}, {'b', 0x77}, {'s', 0x71}, {'r', 0x74},
                        {'G', 0x27}};

const std::string kShade = repeat("░", 80);

std::string menu_row() {
  return "  Данные    Запуск    О программе    Выход  " + repeat("█", 36);
}

// The highlight's attribute letters for each position (the captions' text is held
// against menu_row).
std::string menu_attrs(int position) {
  std::string out;
  for (int i = 0; i < shell::kItems; ++i)
    out += std::string(std::string_view(shell::MenuItems[i]).size(), i == position ? 'g' : 'w');
  // The blocks take the background of the last item drawn.
  return out + std::string(shell::kBarFill, position == shell::kItems - 1 ? '?' : 'b');
}

// The item the bar highlights, or -1 when the first row is no menu bar.
int highlight(const console::Screen& s) {
  const Legend legend = {{'g', 0x20}, {'w', 0x70}, {'b', 0x77}, {'?', 0x27}};
  for (int position = 0; position < shell::kItems; ++position)
    if (scenario::attr_letters(s, 1, legend) == menu_attrs(position)) return position;
  return -1;
}

TEST(Shell, FirstScreenIsTheBackdropWithStatusLineAndMenuBar) {
  HeadlessBackend b;
  b.extended(75);  // to the exit item
  b.key(13);
  scenario::run(b);

  ASSERT_GE(b.key_waits.size(), 1u);
  const console::Screen& s = b.key_waits[0];
  EXPECT_EQ(console::row_text(s, 1), menu_row());
  EXPECT_EQ(scenario::attr_letters(s, 1, kLegend), menu_attrs(0));
  for (int row = 2; row <= 24; ++row) {
    EXPECT_EQ(console::row_text(s, row), kShade) << row;
    EXPECT_EQ(scenario::attr_letters(s, row, kLegend), std::string(80, 's')) << row;
  }
  EXPECT_EQ(console::row_text(s, 25),
            " Выберите пункт меню и нажмите < Enter >" + std::string(40, ' '));
  EXPECT_EQ(scenario::attr_letters(s, 25, kLegend), runs({{1, 's'}, {30, 'r'}, {49, 's'}}));
  EXPECT_FALSE(s.cursor_visible());
}

TEST(Shell, LeftAndRightWrapAroundTheBar) {
  HeadlessBackend b;
  b.extended(75);  // 0 -> 3
  b.extended(77);  // 3 -> 0
  b.extended(77);  // 0 -> 1
  b.extended(75);  // 1 -> 0
  b.extended(75);  // 0 -> 3
  b.key(13);
  scenario::run(b);

  // The highlight from wait to wait, each position once however many waits it stood.
  std::vector<int> shown;
  for (const console::Screen& s : b.key_waits)
    if (shown.empty() || shown.back() != highlight(s)) shown.push_back(highlight(s));
  EXPECT_EQ(shown, (std::vector<int>{0, 3, 0, 1, 0, 3}));
}

TEST(Shell, OtherKeysChangeNothing) {
  HeadlessBackend b;
  for (int scan : {72, 80, 71, 79, 73, 81, 59}) b.extended(scan);  // Up Down Home End PgUp PgDn F1
  for (int key : {27, int('a'), int(' '), 3, 8}) b.key(key);
  b.extended(75);
  b.key(13);
  scenario::run(b);
  // The screen never moved until Left took the highlight to the exit item.
  const console::Screen& first = b.key_waits.front();
  EXPECT_EQ(highlight(first), 0);
  EXPECT_EQ(highlight(b.key_waits.back()), 3);
  for (std::size_t i = 1; i + 1 < b.key_waits.size(); ++i) {
    EXPECT_EQ(console::screen_text(b.key_waits[i]), console::screen_text(first)) << i;
    EXPECT_EQ(highlight(b.key_waits[i]), 0) << i;
  }
}

TEST(Shell, ExitClearsTheScreenToGreenAndShowsTheCursor) {
  HeadlessBackend b;
  scenario::choose(b, 0, 3);
  scenario::run(b);
  // No key after the choice: one more key wait would have run out of script.
  EXPECT_TRUE(b.keys.empty());
  const console::Screen& s = b.last_shown;
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(console::row_text(s, row), std::string(80, ' ')) << row;
    EXPECT_EQ(scenario::attr_letters(s, row, kLegend), std::string(80, 'G')) << row;
  }
  EXPECT_TRUE(s.cursor_visible());
  EXPECT_EQ(s.cursor_column(), 1);
  EXPECT_EQ(s.cursor_row(), 1);
}

TEST(Shell, MissingDataNoticeTakesOneKey) {
  HeadlessBackend b;
  scenario::choose(b, 0, 1);
  b.key('x');  // the one key back to the menu
  b.extended(77);
  b.extended(77);
  b.key(13);  // exit from position 1
  scenario::run(b);
  Waits w(b.key_waits);

  const console::Screen& notice = w.next(12, "Отсутствуют данные для решения задачи ...", 20, 60);
  EXPECT_EQ(scenario::attr_letters(notice, 12, kLegend, 20, 60), std::string(41, 'r'));
  EXPECT_EQ(console::row_text(notice, 1), std::string(80, ' '));  // the menu cleared the screen
  EXPECT_EQ(console::row_text(notice, 11), std::string(80, ' '));
  // One key later the menu again, still on the run item.
  EXPECT_EQ(highlight(w.then()), 1);
  EXPECT_TRUE(b.pauses.empty());
}

TEST(Shell, AboutBoxTakesTwoKeys) {
  HeadlessBackend b;
  scenario::choose(b, 0, 2);
  b.key(' ');  // in the box
  b.key(' ');  // on the cleared screen
  b.extended(77);
  b.key(13);
  scenario::run(b);

  const Legend legend = {{'m', 0x57}, {'r', 0x74}, {'u', 0x71}};
  Waits w(b.key_waits);
  const console::Screen& box = w.next(12, " Название:            Vemolarinta" + std::string(18, ' '), 14, 64);
  const std::string rule = repeat("─", 49) + "  ";
  EXPECT_EQ(scenario::text(box, 11, 14, 64), rule);
  EXPECT_EQ(scenario::text(box, 13, 14, 64), " Метод реализации:    RSA" + std::string(26, ' '));
  EXPECT_EQ(scenario::text(box, 14, 14, 64), rule);
  EXPECT_EQ(scenario::attr_letters(box, 12, legend, 14, 64), runs({{22, 'r'}, {11, 'u'}, {18, 'r'}}));
  EXPECT_EQ(scenario::attr_letters(box, 13, legend, 14, 64), runs({{22, 'r'}, {3, 'u'}, {26, 'r'}}));
  // Around the box the screen is magenta.
  for (int row : {1, 10, 15, 25}) EXPECT_EQ(scenario::attr_letters(box, row, legend), std::string(80, 'm'));
  EXPECT_EQ(scenario::attr_letters(box, 12, legend, 1, 13), std::string(13, 'm'));
  EXPECT_EQ(scenario::attr_letters(box, 12, legend, 65, 80), std::string(16, 'm'));
  EXPECT_FALSE(box.cursor_visible());

  // A key clears the screen, and the next brings the menu back.
  const console::Screen& cleared = w.then();
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(console::row_text(cleared, row), std::string(80, ' '));
    EXPECT_EQ(scenario::attr_letters(cleared, row, legend), std::string(80, 'u'));
  }
  EXPECT_EQ(highlight(w.then()), 2);
}

TEST(Shell, ScriptThatRunsOutFailsWithTheScreen) {
  HeadlessBackend b;
  b.key(13);
  try {
    scenario::run(b);
    FAIL() << "the loop ended without keys";
  } catch (const console::ScriptExhausted& e) {
    EXPECT_NE(std::string(e.what()).find("key wait 2"), std::string::npos) << e.what();
  }
}

}  // namespace
