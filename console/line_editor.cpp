#include "console/line_editor.h"

#include <utility>
#include <vector>

namespace console {

namespace {
constexpr int kBackspace = 8, kTab = 9, kEnter = 13, kCtrlC = 3, kCtrlD = 4, kCtrlZ = 26;

bool is_text(int key) { return key == kTab || key >= 32; }
}  // namespace

EditedLine edit_line(Screen& screen, const std::function<int()>& next_key, std::size_t limit) {
  EditedLine line;
  std::vector<std::pair<int, int>> cells;  // where each character's echo stands
  for (;;) {
    const int key = next_key();
    if (key == 0) {
      next_key();  // an extended key edits nothing
      continue;
    }
    if (key == kEnter) {
      screen.put('\r');
      screen.put('\n');
      line.text += '\n';
      return line;
    }
    if (key == kCtrlC) {
      line.end = LineEnd::Interrupt;
      return line;
    }
    if ((key == kCtrlD || key == kCtrlZ) && line.text.empty()) {
      line.end = LineEnd::EndOfInput;
      return line;
    }
    if (key == kBackspace) {
      if (line.text.empty()) continue;
      line.text.pop_back();
      auto [column, row] = cells.back();
      cells.pop_back();
      const Rect& w = screen.current_window();
      if (row < w.top) {  // scrolled away: start again at the window's corner
        column = w.left;
        row = w.top;
      }
      screen.poke(column, row, ' ');
      screen.gotoxy(column - w.left + 1, row - w.top + 1);
      continue;
    }
    if (!is_text(key)) continue;
    if (line.text.size() >= limit) {
      screen.put(7);
      continue;
    }
    const int column = screen.cursor_column(), row = screen.cursor_row();
    const std::uint64_t before = screen.scrolls();
    screen.put(key == kTab ? ' ' : static_cast<unsigned char>(key));
    const auto scrolled = static_cast<int>(screen.scrolls() - before);
    for (auto& cell : cells) cell.second -= scrolled;
    cells.emplace_back(column, row - scrolled);
    line.text += static_cast<char>(key);
  }
}

}  // namespace console
