// Just enough of an xterm to follow what a curses program draws on an 80x25
// screen, so that the benchmark can tell whether the bytes it counted showed
// the screen they had to.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "console/screen.h"

namespace vt {

struct Cell {
  char32_t ch = ' ';
  int fg = -1, bg = -1;  // ANSI colour numbers, -1 for the terminal's default
  bool blink = false, reverse = false, bold = false;
};

// What a terminal shows, this emulator or another: its cells and its cursor.
struct Shown {
  std::array<Cell, console::kColumns * console::kRows> cells{};
  int cursor_column = 1, cursor_row = 1;
  bool cursor_visible = true;
  bool monochrome = false;  // shown as a monochrome PC display shows colours

  const Cell& cell(int column, int row) const { return cells[(row - 1) * console::kColumns + (column - 1)]; }
  // As Terminal::difference.
  std::string difference(const console::Screen& screen) const;
};

class Terminal {
 public:
  using Cell = vt::Cell;

  // Where other terminals differ from xterm, for renderers that are told so.
  struct Quirks {
    bool erase_uses_background = true;  // erased and scrolled-in cells take the pen's background
    bool wraps_at_once = false;         // the last column wraps (and may scroll) as it is written
    bool fixed_margins = false;         // auto margins cannot be switched off (ansi)
    // No colours (vt100, vt220): colour changes do nothing, and the PC screen is shown
    // as a monochrome display showed it, reverse where the background is light gray and
    // bold where the foreground is bright.
    bool monochrome = false;
  };

  // The quirks of a terminal by its TERM name, as the emulator knows them.
  static Quirks quirks_of(std::string_view term);

  Terminal() : Terminal(Quirks{}) {}
  explicit Terminal(Quirks quirks) : quirks_(quirks) { clear_all(); }
  void feed(std::string_view bytes);
  const Cell& cell(int column, int row) const { return cells_[index(column, row)]; }
  int cursor_column() const { return column_; }
  int cursor_row() const { return row_; }
  bool cursor_visible() const { return cursor_visible_; }

  // Where it differs from what the PC screen shows: empty when it does not, else
  // the first differing cell described. A blank's foreground is not looked at;
  // the default colours count as light gray on black, bold as bright.
  std::string difference(const console::Screen& screen) const;

  bool monochrome() const { return quirks_.monochrome; }
  Shown shown() const;

 private:
  static int index(int column, int row) { return (row - 1) * console::kColumns + (column - 1); }
  void clear_all();
  bool take_utf8(unsigned char b);
  void print(char32_t c);
  void line_feed();
  void reverse_index();
  void scroll_up(int top, int bottom, int count);
  void scroll_down(int top, int bottom, int count);
  void erase(int from_column, int from_row, int to_column, int to_row);
  void csi(char final, bool private_mode);
  void sgr();
  int param(std::size_t i, int fallback) const;
  Cell blank() const;

  Quirks quirks_;
  std::array<Cell, console::kColumns * console::kRows> cells_{};
  Cell pen_;
  int column_ = 1, row_ = 1, saved_column_ = 1, saved_row_ = 1;
  bool wrap_pending_ = false, autowrap_ = true, insert_ = false, line_graphics_ = false;
  bool cursor_visible_ = true;
  int top_ = 1, bottom_ = console::kRows;
  char32_t last_printed_ = ' ';

  // The parser's state between calls to feed.
  enum class State { Text, Escape, Charset, OtherCharset, Csi, String } state_ = State::Text;
  std::string params_;
  bool private_ = false;
  std::string utf8_;  // the start of a character
};

}  // namespace vt
