/*
 * Draws the backdrop and the menu bar, and turns arrow keys into a chosen item. Menu() redraws the
 * whole bar after each move and returns the item's index on Enter, with the screen cleared. The
 * choice is not remembered here between calls, so the caller passes the starting item in.
 */
#include "console/console.h"
#include "shell/menu.h"

using namespace console::literals;
using console::cputs;
using console::textbackground;
using console::textcolor;

namespace shell {

void Window(int z) {
  textcolor(1);
  textbackground(15);
  console::clrscr();
  for (int row = 1; row <= 24; ++row) {
    if (z == kRunPage) console::delay(20);
    // One character at a time, wrapping at the right edge onto the next row.
    for (int i = 0; i < 80; ++i) cputs("░"_cp866);
  }
  if (z == kRunPage) return;
  console::gotoxy(2, 25);
  textcolor(4);
  cputs(z == kAtMenu ? "Выберите пункт меню и нажмите "_cp866 : "Нажмите "_cp866);
  textcolor(1);
  textbackground(15);
  cputs("< Enter >");
}

void DrawItem(int Item, int Menu_Item) {
  textcolor(0);
  textbackground(Item == Menu_Item ? 2 : 15);
  console::cprintf("%s", MenuItems[Item]);
}

namespace {
void draw_bar(int Menu_Item) {
  console::gotoxy(1, 1);
  for (int i = 0; i < kItems; ++i) DrawItem(i, Menu_Item);
  textcolor(7);
  for (int i = 0; i < kBarFill; ++i) cputs("█"_cp866);
}
}  // namespace

int Menu(int Menu_Item) {
  draw_bar(Menu_Item);
  for (;;) {
    const int key = console::getch();
    if (key == 13) break;
    // An extended key arrives as 0 and then a scan code, so both must be read together; 75 is Left
    // and 77 Right, and Left from item 0 wraps to 3.
    if (key != 0) continue;
    const int scan = console::getch();
    if (scan == 75) {
      Menu_Item = Menu_Item == 0 ? kItems - 1 : Menu_Item - 1;
    } else if (scan == 77) {
      Menu_Item = Menu_Item == kItems - 1 ? 0 : Menu_Item + 1;
    } else {
      continue;
    }
    draw_bar(Menu_Item);
  }
  console::clrscr();
  return Menu_Item;
}

}  // namespace shell
