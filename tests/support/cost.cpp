/*
 * Counts the bytes of terminal output without producing any: cursor moves, colour changes and
 * UTF-8 characters are each reduced to a length and summed. lower_bound charges only for cells
 * that look different and passes a Pen along, so a colour already set costs nothing; full_repaint
 * charges for every cell and keeps only the last attribute. Both shift positions by the display's
 * margins, since a larger column or row number can take more digits.
 */
#include "tests/support/cost.h"

#include "console/cp866.h"
#include "console/terminal/renderer.h"

namespace vt {

namespace {

// Starts at one, so 0 to 9 count as one digit; 80 is divided once and gives 2.
std::size_t digits(int n) {
  std::size_t count = 1;
  for (; n >= 10; n /= 10) ++count;
  return count;
}

using console::shows_blank;

// The foreground is the low four bits, the background the next three and blink the top one: 0x9E
// is foreground 14, background 1, blinking.
int fg_of(const console::Cell& c) { return c.attr & 0x0F; }
int bg_of(const console::Cell& c) { return (c.attr >> 4) & 7; }
int blink_of(const console::Cell& c) { return (c.attr >> 7) & 1; }

std::size_t cell_bytes(const console::Cell& c) { return console::to_utf8(console::kCp866[c.ch]).size(); }

// "\e[" parameters joined by ';' "m"; the colours' as the display takes them,
// blink on "5" and off "25".
std::size_t sgr_bytes(const Display& display, int fg, int bg, int blink_change) {
  // The 3 is for the escape, the bracket and the "m". A negative colour means no change: "93" with
  // "44" gives 3 + 2 + 2, plus one separator, 8 bytes.
  std::size_t params = 0, bytes = 3;
  if (fg >= 0) bytes += display.foreground[static_cast<std::size_t>(fg)].size(), ++params;
  if (bg >= 0) bytes += display.background[static_cast<std::size_t>(bg)].size(), ++params;
  if (blink_change > 0) bytes += 1, ++params;
  if (blink_change < 0) bytes += 2, ++params;
  // With nothing to change no sequence is sent at all, so the three fixed bytes do not count
  // either.
  if (params == 0) return 0;
  return bytes + params - 1;
}

// The parameters of "\e[...m".
std::string parameters(const std::string& sgr) { return sgr.size() > 3 ? sgr.substr(2, sgr.size() - 3) : ""; }

// The border around the picture, once: a move to each of its runs on a row, black
// behind, and a blank for each of its cells.
std::size_t border_bytes(Pen& pen, const Display& display) {
  std::size_t bytes = 0;
  const auto run = [&](int column, int row, int count) {
    if (count <= 0) return;
    bytes += cursor_move_bytes(column, row) + static_cast<std::size_t>(count);
    // Only the first run pays for black; the pen then holds it for the later runs and for the
    // picture's first cell.
    if (pen.bg != 0) bytes += sgr_bytes(display, -1, 0, 0), pen.bg = 0;
  };
  const int left = display.left(), top = display.top();
  for (int row = 1; row <= display.rows; ++row) {
    // Rows above and below the picture are one run of full width, the others a run on each side.
    // At 100 columns the left margin is 10 and the right run starts at column 91.
    if (row <= top || row > top + console::kRows) {
      run(1, row, display.columns);
    } else {
      run(1, row, left);
      run(left + console::kColumns + 1, row, display.columns - left - console::kColumns);
    }
  }
  return bytes;
}

}  // namespace

Display::Display() {
  for (int pc = 0; pc < 16; ++pc) {
    const int a = console::ansi_colour(pc);
    // The bright half has its own range: ANSI colour 11 becomes 90 + 11 - 8 = 93.
    foreground[static_cast<std::size_t>(pc)] = std::to_string(a < 8 ? 30 + a : 90 + a - 8);
  }
  for (int pc = 0; pc < 8; ++pc) background[static_cast<std::size_t>(pc)] = std::to_string(40 + console::ansi_colour(pc));
}

Display::Display(const console::ColourStrings& colours, int columns, int rows) : columns(columns), rows(rows) {
  for (std::size_t i = 0; i < 16; ++i) foreground[i] = parameters(colours.foreground[i]);
  for (std::size_t i = 0; i < 8; ++i) background[i] = parameters(colours.background[i]);
}

// The 4 is for the escape, the bracket, the semicolon and the "H": row 12, column 5 takes 7 bytes.
std::size_t cursor_move_bytes(int column, int row) { return 4 + digits(row) + digits(column); }

std::size_t colour_change_bytes(Pen& pen, const console::Cell& cell, const Display& display) {
  const bool blank = shows_blank(cell.ch);
  const bool fg = !blank && pen.fg != fg_of(cell);
  const bool bg = pen.bg != bg_of(cell);
  // A blank leaves the pen's blink and foreground as they were, so the next visible cell pays for
  // a change only if it differs from them.
  const int blink = blank || pen.blink == blink_of(cell) ? 0 : blink_of(cell) ? 1 : -1;
  if (fg) pen.fg = fg_of(cell);
  if (bg) pen.bg = bg_of(cell);
  if (blink != 0) pen.blink = blink_of(cell);
  return sgr_bytes(display, fg ? fg_of(cell) : -1, bg ? bg_of(cell) : -1, blink);
}

bool looks_different(const console::Cell& a, const console::Cell& b) {
  if (shows_blank(a.ch) && shows_blank(b.ch)) return bg_of(a) != bg_of(b);
  return !(a == b);
}

std::size_t lower_bound(const console::Screen* before, const console::Screen& after, Pen& pen,
                        const Display& display) {
  std::size_t bytes = before ? 0 : border_bytes(pen, display);
  for (int row = 1; row <= console::kRows; ++row) {
    bool in_run = false;
    for (int column = 1; column <= console::kColumns; ++column) {
      const console::Cell& cell = after.cell(column, row);
      if (before && !looks_different(before->cell(column, row), cell)) {
        // An unchanged cell ends the run, so the next changed one pays for a new cursor move.
        in_run = false;
        continue;
      }
      if (!in_run) bytes += cursor_move_bytes(column + display.left(), row + display.top());
      in_run = true;
      bytes += colour_change_bytes(pen, cell, display) + cell_bytes(cell);
    }
  }
  return bytes;
}

std::size_t full_repaint(const console::Screen& screen, const Display& display) {
  std::size_t bytes = 0;
  // No attribute equals -1, so the first cell always pays for its colours; after that the
  // attribute carries over from row to row.
  int attr = -1;
  for (int row = 1; row <= console::kRows; ++row) {
    bytes += cursor_move_bytes(1 + display.left(), row + display.top());
    for (int column = 1; column <= console::kColumns; ++column) {
      const console::Cell& cell = screen.cell(column, row);
      if (cell.attr != attr) bytes += sgr_bytes(display, fg_of(cell), bg_of(cell), blink_of(cell) ? 1 : 0);
      attr = cell.attr;
      bytes += cell_bytes(cell);
    }
  }
  return bytes;
}

}  // namespace vt
