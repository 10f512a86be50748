// The yardstick: the least ncursesw program that draws the same first screen and
// moves the highlight, with none of the program's model or layers. Enter ends it,
// leaving the screen cleared to green as the program does on its exit item.
#include <curses.h>

#include <clocale>

#include "bench/reference_colours.h"

namespace {

enum Pair : short { kChosen = 1, kItem, kBlocks, kBlocksOnGreen, kShade, kStatus };

const wchar_t* const kItems[4] = {L"  Данные  ", L"  Запуск  ", L"  О программе  ", L"  Выход  "};

// A curses colour as the program draws it on this terminal: with 256 colours, as
// the same entry of 16-255; with fewer, as the palette's own.
short colour(short curses) { return COLORS >= 256 ? kReference256[curses] : curses; }

void put(int row, int column, const wchar_t* text, short pair) {
  attrset(COLOR_PAIR(pair));
  mvaddwstr(row, column, text);
}

void draw_bar(int chosen) {
  int column = 0;
  for (int i = 0; i < 4; ++i) {
    put(0, column, kItems[i], i == chosen ? kChosen : kItem);
    for (const wchar_t* c = kItems[i]; *c; ++c) ++column;
  }
  attrset(COLOR_PAIR(chosen == 3 ? kBlocksOnGreen : kBlocks));
  for (; column < 80; ++column) mvaddwstr(0, column, L"█");
}

void draw_backdrop() {
  attrset(COLOR_PAIR(kShade));
  for (int row = 1; row < 24; ++row)
    for (int column = 0; column < 80; ++column) mvaddwstr(row, column, L"░");
  attrset(COLOR_PAIR(kShade));
  mvaddwstr(24, 0, L" ");
  put(24, 1, L"Выберите пункт меню и нажмите ", kStatus);
  put(24, 31, L"< Enter >", kShade);
  attrset(COLOR_PAIR(kShade));
  for (int column = 40; column < 80; ++column) mvaddwstr(24, column, L" ");
}

}  // namespace

int main() {
  std::setlocale(LC_ALL, "");
  initscr();
  raw();
  noecho();
  keypad(stdscr, TRUE);
  curs_set(0);
  start_color();
  // The colours the program draws on the same TERM, pair by pair, so that the two
  // send like for like; the tour checks the colours of every cell either way.
  init_pair(kChosen, colour(COLOR_BLACK), colour(COLOR_GREEN));
  init_pair(kItem, colour(COLOR_BLACK), colour(COLOR_WHITE));
  init_pair(kBlocks, colour(COLOR_WHITE), colour(COLOR_WHITE));
  init_pair(kBlocksOnGreen, colour(COLOR_WHITE), colour(COLOR_GREEN));
  init_pair(kShade, colour(COLOR_BLUE), colour(COLOR_WHITE));
  init_pair(kStatus, colour(COLOR_RED), colour(COLOR_WHITE));

  int chosen = 0;
  draw_backdrop();
  draw_bar(chosen);
  refresh();
  for (int key = getch(); key != '\r' && key != '\n' && key != KEY_ENTER; key = getch()) {
    if (key == KEY_RIGHT) chosen = (chosen + 1) % 4;
    if (key == KEY_LEFT) chosen = (chosen + 3) % 4;
    draw_bar(chosen);
    refresh();
  }
  bkgdset(COLOR_PAIR(kBlocksOnGreen));
  attrset(COLOR_PAIR(kBlocksOnGreen));
  erase();
  refresh();
  endwin();
  return 0;
}
