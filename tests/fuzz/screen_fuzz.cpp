// Arbitrary sequences of screen operations: the window stays on the screen, the
// cursor inside the window, and writes never touch a cell outside the window.
#include <cstddef>
#include <cstdint>

#include "console/screen.h"

namespace {

void check(bool ok) {
  if (!ok) __builtin_trap();
}

void check_inside(const console::Screen& s) {
  const console::Rect& w = s.current_window();
  check(1 <= w.left && w.left <= w.right && w.right <= console::kColumns);
  check(1 <= w.top && w.top <= w.bottom && w.bottom <= console::kRows);
  check(w.left <= s.cursor_column() && s.cursor_column() <= w.right);
  check(w.top <= s.cursor_row() && s.cursor_row() <= w.bottom);
}

bool outside_unchanged(const console::Screen& before, const console::Screen& after) {
  const console::Rect& w = before.current_window();
  for (int y = 1; y <= console::kRows; ++y)
    for (int x = 1; x <= console::kColumns; ++x) {
      const bool inside = x >= w.left && x <= w.right && y >= w.top && y <= w.bottom;
      if (!inside && !(before.cell(x, y) == after.cell(x, y))) return false;
    }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  console::Screen s;
  std::size_t i = 0;
  auto next = [&]() -> int { return i < size ? static_cast<std::int8_t>(data[i++]) : 0; };
  while (i < size) {
    const int op = static_cast<std::uint8_t>(next()) % 7;
    switch (op) {
      case 0: {
        const int l = next(), t = next(), r = next(), b = next();
        s.window(l, t, r, b);
        break;
      }
      case 1:
        s.clrscr();
        break;
      case 2: {
        const int x = next(), y = next();
        s.gotoxy(x, y);
        break;
      }
      case 3:
        s.textcolor(next());
        break;
      case 4:
        s.textbackground(next());
        break;
      default: {
        // A run of bytes written as cputs writes them.
        const console::Screen before = s;
        const int n = static_cast<std::uint8_t>(next()) % 200;
        for (int k = 0; k < n && i < size; ++k) s.put(static_cast<unsigned char>(next()));
        check(outside_unchanged(before, s));
        break;
      }
    }
    check_inside(s);
  }
  return 0;
}
