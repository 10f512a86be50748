#include <cerrno>

#include "console/console.h"
#include "rsa/arithmetic.h"
#include "rsa/dialog_state.h"
#include "rsa/rsa.h"

using console::clrscr;
using console::cputs;
using console::gotoxy;
using console::textbackground;
using console::textcolor;

namespace rsa {

int fl = 0;
Number d = 0, e = 0;
int io_handle = 0;

namespace {


// A number for p or q; false when standard input has ended. Text that is not a
// number reads as 0, which the prime check then turns down.
bool read_into(Number& x) {
  const ReadResult r = read_number(console::standard_input());
  if (r.status == Read::End) return false;
  x = r.value;
  return true;
}

void notice(const char* first_line) {
  clrscr();
  gotoxy(3, 3);
  console::printf("%s", first_line);
  gotoxy(3, 4);
  console::printf("Dla prodolgeniya -");
  gotoxy(3, 5);
  console::printf("Nagmite lubyy klavishy...");
}

// Leaves the screen as the menu expects it; marking the data is up to the caller.
void close_dialog() {
  console::window(1, 1, 80, 25);
  clrscr();
  textcolor(0);
  console::_setcursortype(0);
}

}  // namespace

void InputData(Number& p, Number& q, char*&) {
  // So that any number of dialogs hold one descriptor. (The console leaves alone
  // what it did not open: the 0 of the start, a failed open's -1.)
  console::close_device(io_handle);
  io_handle = console::open_device();
  if (io_handle == -1) {
    console::printf("Oshibka pri otkrutii ystroistva %d", errno);
    return;
  }

  console::window(1, 1, 80, 25);
  clrscr();
  console::_setcursortype(0);
  textcolor(0);
  textbackground(1);
  clrscr();
  for (int i = 0; i < 20; ++i) {
    console::delay(45);
    console::window(40 - i, 10, 40 + i, 16);
    textbackground(0);
    clrscr();
    console::window(39 - i, 9, 39 + i, 15);
    textbackground(15);
    clrscr();
  }
  console::_setcursortype(2);

  int ch = 0;
  for (;;) {
    clrscr();
    gotoxy(3, 2);
    textcolor(14);
    cputs("Vvedite pervoe chislo:");
    gotoxy(3, 3);
    if (!read_into(p)) {
      close_dialog();
      return;
    }
    clrscr();
    gotoxy(3, 2);
    cputs("Vvedite vtoroe chislo:");
    gotoxy(3, 3);
    if (!read_into(q)) {
      close_dialog();
      return;
    }

    int flag = 0;
    if (!is_prime(p)) flag = 1;
    if (!is_prime(q)) flag = 1;
    if (flag == 1) {
      notice("Odno ili oba chisla ne prostue");
    } else if (!product_fits(p, q)) {
      // The key is made of 16-bit numbers; a larger n would give a wrong key.
      notice("Proizvedenie chisel slishkom veliko");
    } else {
      break;
    }
    ch = console::getch();
  }

  clrscr();
  gotoxy(3, 2);
  const Key key = derive_key(p, q);
  const Number n = key.n;
  d = key.d;
  e = key.e;
  console::printf("n=%d, d=%d, e=%d", n, d, e);
  ch = console::getch();

  gotoxy(3, 2);
  console::printf("Vvodite vash text dla shifrovaniya:");
  gotoxy(3, 3);
  ch = 0;
  while (ch != 27) {
    ch = console::getch();
    const Number kod = cipher(ch, e, n);
    console::cprintf("%d ", kod);
  }

  close_dialog();
  fl = 1;
}

}  // namespace rsa
