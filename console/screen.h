// The 80x25 text screen as a value: cells, window, cursor and attribute.
// No input or output happens here; backends show it.
#pragma once

#include <array>
#include <cstdint>
#include <span>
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
  std::span<const Cell, kColumns> row(int row) const {
    return std::span<const Cell, kColumns>(&cells_[index(1, row)], kColumns);
  }

  bool cursor_visible() const { return cursor_visible_; }
  void set_cursor_visible(bool visible) { cursor_visible_ = visible; }

  // Counters that only grow: a backend compares them with what it saw last.
  std::uint64_t bells() const { return bells_; }
  std::uint64_t scrolls() const { return scrolls_; }
  // A row whose stamp is the one a backend saw last, on the screen of the same
  // identity, holds what it held then. A copy is a screen of its own identity.
  std::uint64_t identity() const { return identity_.value(); }
  std::uint64_t row_stamp(int row) const { return row_stamps_[static_cast<std::size_t>(row - 1)]; }

 private:
  // A number no other screen has, not even a copy of this one.
  class Identity {
   public:
    Identity() : value_(next()) {}
    Identity(const Identity&) : Identity() {}
    Identity& operator=(const Identity&) {
      value_ = next();
      return *this;
    }
    std::uint64_t value() const { return value_; }

   private:
    static std::uint64_t next();
    std::uint64_t value_;
  };

  static int index(int column, int row) { return (row - 1) * kColumns + (column - 1); }
  void scroll_up();
  void fill_row(int row);
  void touch(int row) { ++row_stamps_[static_cast<std::size_t>(row - 1)]; }

  std::array<Cell, kColumns * kRows> cells_{};
  Rect win_{};
  int cursor_x_ = 1, cursor_y_ = 1;
  unsigned char attr_ = 0x07;
  bool cursor_visible_ = true;
  std::uint64_t bells_ = 0, scrolls_ = 0;
  std::array<std::uint64_t, kRows> row_stamps_{};
  Identity identity_;
};

}  // namespace console
