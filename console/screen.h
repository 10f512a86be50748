// The 80x25 text screen as a value: cells, window, cursor and attribute.
// No input or output happens here; backends show it.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace console {

inline constexpr int kColumns = 80;
inline constexpr int kRows = 25;

struct Cell {
  unsigned char ch = ' ';
  unsigned char attr = 0x07;
  bool operator==(const Cell&) const = default;
};

// Screen coordinates, columns and rows counted from 1.
struct Rect {
  int left = 1, top = 1, right = kColumns, bottom = kRows;
  bool operator==(const Rect&) const = default;
};

class Screen {
 public:
  // Window-relative operations, as the DOS console library has them.
  void window(int left, int top, int right, int bottom);
  void clrscr();
  void gotoxy(int x, int y);
  void textcolor(int color);
  void textbackground(int color);
  void put(unsigned char byte);  // one byte as cputs writes it
  void write(std::string_view bytes);
  // Sets one cell in the current attribute without moving the cursor; ignored off the screen.
  void poke(int column, int row, unsigned char byte);

  // Screen-absolute views, for backends and tests.
  int cursor_column() const { return cursor_x_; }
  int cursor_row() const { return cursor_y_; }
  const Rect& current_window() const { return win_; }
  unsigned char attribute() const { return attr_; }
  const Cell& cell(int column, int row) const { return cells_[index(column, row)]; }

  bool cursor_visible() const { return cursor_visible_; }
  void set_cursor_visible(bool visible) { cursor_visible_ = visible; }

  // Counters that only grow: a backend compares them with what it saw last.
  std::uint64_t bells() const { return bells_; }
  std::uint64_t scrolls() const { return scrolls_; }

 private:
  static int index(int column, int row) { return (row - 1) * kColumns + (column - 1); }
  void scroll_up();
  void fill_row(int row);

  std::array<Cell, kColumns * kRows> cells_{};
  Rect win_{};
  int cursor_x_ = 1, cursor_y_ = 1;
  unsigned char attr_ = 0x07;
  bool cursor_visible_ = true;
  std::uint64_t bells_ = 0, scrolls_ = 0;
};

}  // namespace console
