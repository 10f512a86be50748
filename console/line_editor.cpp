#include "console/line_editor.h"

#include <utility>
#include <vector>

#include "console/pc_keys.h"

namespace console {

namespace {
constexpr int code_of(Key key) { return kPcKeys[static_cast<std::size_t>(key)].plain.code; }
constexpr int kBackspace = code_of(Key::Backspace), kTab = code_of(Key::Tab), kEnter = code_of(Key::Enter),
              kEsc = code_of(Key::Escape);
constexpr int kF1 = code_of(Key::F1), kF3 = code_of(Key::F3), kRight = code_of(Key::Right);  // after a 0
constexpr int kCtrlC = 3, kCtrlD = 4, kCtrlZ = 26;  // letters with Ctrl, which the table does not hold

bool is_text(int key) { return key == kTab || key >= 32; }

class Editor {
 public:
  Editor(Screen& screen, std::string_view last, std::size_t limit)
      : screen_(screen), last_(last), limit_(limit), start_column_(screen.cursor_column()) {}

  EditedLine line;

  void add(int key) {
    if (line.text.size() >= limit_) {
      screen_.put(7);
      return;
    }
    const int column = screen_.cursor_column(), row = screen_.cursor_row();
    const std::uint64_t before = screen_.scrolls();
    screen_.put(key == kTab ? ' ' : static_cast<unsigned char>(key));
    const auto scrolled = static_cast<int>(screen_.scrolls() - before);
    for (auto& cell : cells_) cell.second -= scrolled;
    cells_.emplace_back(column, row - scrolled);
    line.text += static_cast<char>(key);
  }

  void erase() {
    if (line.text.empty()) return;
    line.text.pop_back();
    auto [column, row] = cells_.back();
    cells_.pop_back();
    const Rect& w = screen_.current_window();
    if (row < w.top) {  // scrolled away: start again at the window's corner
      column = w.left;
      row = w.top;
    }
    screen_.poke(column, row, ' ');
    screen_.gotoxy(column - w.left + 1, row - w.top + 1);
  }

  // The typed line is dropped and stays on the screen, marked with a backslash; a
  // new one begins below, at the column the first began.
  void discard() {
    screen_.put('\\');
    screen_.put('\r');
    screen_.put('\n');
    while (screen_.cursor_column() < start_column_) screen_.put(' ');
    line.text.clear();
    cells_.clear();
  }

  // The last line's characters from where this one has come to: one, or all that fit.
  void copy_last(bool all) {
    do {
      if (line.text.size() >= last_.size()) return;
      if (all && line.text.size() >= limit_) return;
      add(static_cast<unsigned char>(last_[line.text.size()]));
    } while (all);
  }

 private:
  Screen& screen_;
  std::string_view last_;
  std::size_t limit_;
  int start_column_;
  std::vector<std::pair<int, int>> cells_;  // where each character's echo stands
};
}  // namespace

EditedLine edit_line(Screen& screen, const std::function<int()>& next_key, std::string_view last,
                     std::size_t limit) {
  Editor editor(screen, last, limit);
  EditedLine& line = editor.line;
  for (;;) {
    const int key = next_key();
    if (key == 0) {
      const int scan = next_key();
      if (scan == kF1 || scan == kRight) editor.copy_last(false);
      if (scan == kF3) editor.copy_last(true);
      continue;  // other extended keys edit nothing
    }
    if (key == kEnter) {
      screen.put('\r');
      screen.put('\n');
      line.text += '\n';
      return std::move(line);
    }
    if (key == kCtrlC) {
      line.end = LineEnd::Interrupt;
      return std::move(line);
    }
    if ((key == kCtrlD || key == kCtrlZ) && line.text.empty()) {
      line.end = LineEnd::EndOfInput;
      return std::move(line);
    }
    if (key == kBackspace) {
      editor.erase();
    } else if (key == kEsc) {
      editor.discard();
    } else if (is_text(key)) {
      editor.add(key);
    }
  }
}

}  // namespace console
