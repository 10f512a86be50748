/*
 * Applies text-mode operations to a grid of character and attribute cells, confined to a window
 * except in poke. Plain bytes are stored by write itself, while controls and bytes at the right
 * edge go through put, which wraps the cursor and scrolls the window. Changes to cells bump the
 * row's stamp through touch, so a reader can tell which rows to look at again.
 */
#include "console/screen.h"

#include <atomic>

namespace console {

// Numbers start at 1. Relaxed order is enough because only uniqueness matters, not the order of
// other memory.
std::uint64_t Screen::Identity::next() {
  static std::atomic<std::uint64_t> last{0};
  return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

void Screen::window(int left, int top, int right, int bottom) {
  if (left < 1 || left > right || right > kColumns || top < 1 || top > bottom || bottom > kRows)
    return;
  win_ = {left, top, right, bottom};
  cursor_x_ = left;
  cursor_y_ = top;
}

void Screen::fill_row(int row) {
  touch(row);
  for (int x = win_.left; x <= win_.right; ++x) cells_[index(x, row)] = {' ', attr_};
}

void Screen::clrscr() {
  for (int y = win_.top; y <= win_.bottom; ++y) fill_row(y);
  cursor_x_ = win_.left;
  cursor_y_ = win_.top;
}

void Screen::gotoxy(int x, int y) {
  // With the window's left at 10, x = 3 gives column 12; a target outside the window leaves the
  // cursor alone.
  const int column = win_.left + x - 1, row = win_.top + y - 1;
  if (x < 1 || y < 1 || column > win_.right || row > win_.bottom) return;
  cursor_x_ = column;
  cursor_y_ = row;
}

void Screen::textcolor(int color) {
  // Bit 7, the blink, comes with the colour, so textcolor(4) also ends a blink that
  // textcolor(0x84) began.
  attr_ = static_cast<unsigned char>((attr_ & 0x70) | (color & 0x8F));
}

void Screen::textbackground(int color) {
  attr_ = static_cast<unsigned char>((attr_ & 0x8F) | ((color & 7) << 4));
}

void Screen::scroll_up() {
  // Goes top down, so each row is copied upwards before it is itself overwritten.
  for (int y = win_.top; y < win_.bottom; ++y) {
    touch(y);
    for (int x = win_.left; x <= win_.right; ++x) cells_[index(x, y)] = cells_[index(x, y + 1)];
  }
  fill_row(win_.bottom);
  ++scrolls_;
}

void Screen::put(unsigned char byte) {
  switch (byte) {
    case 7:
      ++bells_;
      return;
    case 8:
      if (cursor_x_ > win_.left) --cursor_x_;
      break;
    case 10:
      ++cursor_y_;
      break;
    case 13:
      cursor_x_ = win_.left;
      break;
    default:
      touch(cursor_y_);
      cells_[index(cursor_x_, cursor_y_)] = {byte, attr_};
      ++cursor_x_;
  }
  // Wrap and scroll at once, so the bottom-right cell scrolls the moment it is written.
  if (cursor_x_ > win_.right) {
    cursor_x_ = win_.left;
    ++cursor_y_;
  }
  if (cursor_y_ > win_.bottom) {
    scroll_up();
    cursor_y_ = win_.bottom;
  }
}

void Screen::poke(int column, int row, unsigned char byte) {
  if (column < 1 || column > kColumns || row < 1 || row > kRows) return;
  touch(row);
  cells_[index(column, row)] = {byte, attr_};
}

void Screen::write(std::string_view bytes) {
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    // Most of any text: no control, and no wrap or scroll after it.
    if (byte != 7 && byte != 8 && byte != 10 && byte != 13 && cursor_x_ < win_.right && cursor_y_ <= win_.bottom) {
      touch(cursor_y_);
      cells_[index(cursor_x_, cursor_y_)] = {byte, attr_};
      ++cursor_x_;
      continue;
    }
    put(byte);
  }
}

}  // namespace console
