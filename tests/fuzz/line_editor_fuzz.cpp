// The line editor under arbitrary keys: the line never exceeds its limit, the echo
// stays inside the window, the cursor too.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "console/line_editor.h"

namespace {
void check(bool ok) {
  if (!ok) __builtin_trap();
}
struct OutOfKeys {};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  console::Screen s;
  // The first bytes choose the window and where the line starts.
  const int left = 1 + data[0] % 80, top = 1 + data[1] % 25;
  s.window(left, top, left + data[2] % (81 - left), top + data[3] % (26 - top));
  s.gotoxy(1 + data[2] % 7, 1 + data[3] % 3);
  const console::Screen before = s;
  const console::Rect w = s.current_window();
  const std::size_t limit = 1 + data[0] % console::kLineLimit;

  std::string last;  // the line entered before, the template
  std::size_t i = 4;
  auto next_key = [&]() -> int {
    if (i >= size) throw OutOfKeys{};
    return data[i++];
  };
  while (i < size) {
    try {
      const console::EditedLine line = console::edit_line(s, next_key, last, limit);
      const std::size_t chars = line.text.size() - (line.end == console::LineEnd::Enter ? 1 : 0);
      check(chars <= limit);
      if (line.end == console::LineEnd::Enter) check(line.text.back() == '\n');
      if (line.end == console::LineEnd::EndOfInput) check(line.text.empty());
      if (line.end == console::LineEnd::Enter) last = line.text.substr(0, chars);
    } catch (const OutOfKeys&) {
    }
    check(s.cursor_column() >= w.left && s.cursor_column() <= w.right);
    check(s.cursor_row() >= w.top && s.cursor_row() <= w.bottom);
    for (int y = 1; y <= console::kRows; ++y)
      for (int x = 1; x <= console::kColumns; ++x)
        if (x < w.left || x > w.right || y < w.top || y > w.bottom)
          check(before.cell(x, y) == s.cell(x, y));
  }
  return 0;
}
