/*
 * Runs the menu shell as a loop: draw the backdrop, let Menu() pick an item, carry it out, wait
 * for a key, until the exit item ends it. The two numbers and the buffer live in run() and are
 * lent to the commands by reference, so they last from one command to the next, while rsa::fl
 * decides whether the run item opens its page.
 */
#include "console/console.h"
#include "rsa/rsa.h"
#include "shell/menu.h"
#include "shell/shell.h"

using namespace console::literals;
using console::cputs;
using console::gotoxy;
using console::textbackground;
using console::textcolor;

namespace shell {

namespace {

void missing_data_notice() {
  textcolor(4);
  gotoxy(20, 12);
  cputs("Отсутствуют данные для решения задачи ..."_cp866);
}

// The run page: still under development. The caller's backdrop draws over its
// text at once.
void Shifr(rsa::Number&, rsa::Number&, char*&) {
  textbackground(15);
  console::clrscr();
  textcolor(1);
  gotoxy(20, 5);
  console::cprintf("Stranica nahoditsya v razrabotke!");
  gotoxy(27, 7);
  textcolor(4);
}

void run_page(rsa::Number& p, rsa::Number& q, char*& buf) {
  Window(kRunPage);
  gotoxy(13, 12);
  textcolor(4);
  Shifr(p, q, buf);
  Window(kAfterCommand);
  console::getch();
}

void about_box() {
  console::_setcursortype(0);
  console::window(1, 1, 80, 25);
  textbackground(13);
  console::clrscr();
  console::window(14, 11, 64, 14);
  textbackground(15);
  textcolor(4);
  console::clrscr();
  // The window is 51 columns wide, so 49 dashes stop short of its edge and the line on the bottom
  // row cannot scroll it.
  for (int row : {1, 4}) {
    gotoxy(1, row);
    for (int i = 0; i < 49; ++i) cputs("─"_cp866);
  }
  gotoxy(2, 2);
  cputs("Название: "_cp866);
  gotoxy(2, 3);
  cputs("Метод реализации:"_cp866);
  textcolor(1);
  gotoxy(23, 2);
  cputs("Vemolarinta");
  gotoxy(23, 3);
  cputs("RSA");
  console::getch();
  console::window(1, 1, 80, 25);
  console::clrscr();
}

}  // namespace

void run() {
  rsa::Number p = 0, q = 0;
  char storage[128] = {};
  char* buf = storage;
  rsa::fl = 0;
  int Exit = 0;
  int Menu_Item = 0;
  console::_setcursortype(0);
  while (Exit == 0) {
    Window(kAtMenu);
    Menu_Item = Menu(Menu_Item);
    switch (Menu_Item) {
      case 0:
        rsa::InputData(p, q, buf);
        Window(kAfterCommand);
        break;
      case 1:
        if (rsa::fl == 0)
          missing_data_notice();
        else
          run_page(p, q, buf);
        break;
      case 2:
        about_box();
        break;
      case 3:
        Exit = 1;
        break;
    }
    // Keeps a command's screen up until a key, since the next Window(kAtMenu) clears it; the run
    // page has already taken one key itself, so it needs two.
    if (Exit == 0) console::getch();
  }
  console::clrscr();
  console::_setcursortype(2);
}

}  // namespace shell
