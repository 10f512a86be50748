// Arbitrary sequences of screen operations: the window stays on the screen, the
// cursor inside the window, and writes never touch a cell outside the window.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "console/screen.h"
#include "screen_ops.h"

namespace {

void check(bool ok) {
  // The trap ends the process, so the fuzzer reports the input as a crash; unlike assert, it stays
  // in when NDEBUG is defined.
  if (!ok) __builtin_trap();
}

// Coordinates count from 1 and both edges belong to the window, so one of a single cell passes and
// an inverted one fails.
void check_inside(const console::Screen& s) {
  const console::Rect& w = s.current_window();
  check(1 <= w.left && w.left <= w.right && w.right <= console::kColumns);
  check(1 <= w.top && w.top <= w.bottom && w.bottom <= console::kRows);
  check(w.left <= s.cursor_column() && s.cursor_column() <= w.right);
  check(w.top <= s.cursor_row() && s.cursor_row() <= w.bottom);
}

// The bounds come from the screen before the write, so a write that moved the window could not
// excuse its own stray cells.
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
  fuzz::Input in(data, size);
  while (in.more()) {
    // Remainders 5 and 6 both become kWrite, so a byte of 13 writes too; unclamped, 6 would reach
    // screen_op's default and do nothing.
    const int op = std::min(in.byte() % 7, static_cast<int>(fuzz::kWrite));
    if (op == fuzz::kWrite) {
      const console::Screen before = s;
      fuzz::screen_op(s, op, in, fuzz::Args::Signed, 200);
      check(outside_unchanged(before, s));
    } else {
      fuzz::screen_op(s, op, in, fuzz::Args::Signed, 200);
    }
    // Checked after each operation, so a failure points at the one that broke the bounds.
    check_inside(s);
  }
  return 0;
}
