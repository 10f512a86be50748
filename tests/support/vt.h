// Just enough of an xterm to follow what a curses program draws on an 80x25
// screen, or on a larger one with the picture in its middle, so that the
// benchmark can tell whether the bytes it counted showed the screen they had to.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "console/screen.h"
#include "console/terminal/colours.h"

namespace vt {

// The PC colour nearest to `rgb`, for emulators that read colours back.
int nearest_pc(console::Rgb rgb);

struct Cell {
  char32_t ch = ' ';
  // ANSI colour numbers 0-15, -1 for the terminal's default; a colour of the 256
  // or given as RGB is taken as the PC colour nearest to it.
  int fg = -1, bg = -1;
  bool blink = false, reverse = false, bold = false;
};

// What a terminal shows, this emulator or another: its cells and its cursor.
struct Shown {
  int columns = console::kColumns, rows = console::kRows;
  std::vector<Cell> cells = std::vector<Cell>(console::kColumns * console::kRows);
  int cursor_column = 1, cursor_row = 1;  // on the whole terminal
  bool cursor_visible = true;
  bool monochrome = false;  // shown as a monochrome PC display shows colours

  const Cell& cell(int column, int row) const { return cells[(row - 1) * columns + (column - 1)]; }
  // The columns and rows left of and above the picture, in a larger terminal.
  int left() const { return border_before(columns, console::kColumns); }
  int top() const { return border_before(rows, console::kRows); }
  static int border_before(int size, int picture) { return size > picture ? (size - picture) / 2 : 0; }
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
    bool hides_cursor = true;  // vt100 cannot
  };

  // The quirks of a terminal by its TERM name, as the emulator knows them.
  static Quirks quirks_of(std::string_view term);

  Terminal() : Terminal(Quirks{}) {}
  explicit Terminal(Quirks quirks, int columns = console::kColumns, int rows = console::kRows)
      : quirks_(quirks), columns_(columns), rows_(rows), cells_(static_cast<std::size_t>(columns * rows)),
        bottom_(rows) {
    clear_all();
  }
  void feed(std::string_view bytes);
  // Counted on the whole terminal.
  const Cell& cell(int column, int row) const { return cells_[index(column, row)]; }
  int cursor_column() const { return column_; }
  int cursor_row() const { return row_; }
  bool cursor_visible() const { return cursor_visible_; }

  // Where it differs from what the PC screen shows: empty when it does not, else
  // the first differing cell described. A blank's foreground is not looked at;
  // the default colours count as light gray on black, bold as bright. In a larger
  // terminal the picture is looked for in its middle, and all around it must be
  // black blanks (on a monochrome one, blanks not reversed).
  std::string difference(const console::Screen& screen) const;

  bool monochrome() const { return quirks_.monochrome; }
  Shown shown() const;

 private:
  int index(int column, int row) const { return (row - 1) * columns_ + (column - 1); }
  int extended_colour(std::size_t& i, const std::vector<int>& values) const;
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
  int columns_, rows_;
  std::vector<Cell> cells_;
  Cell pen_;
  int column_ = 1, row_ = 1, saved_column_ = 1, saved_row_ = 1;
  bool wrap_pending_ = false, autowrap_ = true, insert_ = false, line_graphics_ = false;
  bool cursor_visible_ = true;
  int top_ = 1, bottom_;
  char32_t last_printed_ = ' ';

  // The parser's state between calls to feed.
  enum class State { Text, Escape, Charset, OtherCharset, Csi, String } state_ = State::Text;
  std::string params_;
  bool private_ = false;
  std::string utf8_;  // the start of a character
};

}  // namespace vt
