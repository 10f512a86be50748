#include "tests/support/cost.h"

#include "console/cp866.h"
#include "console/renderer.h"

namespace vt {

namespace {

std::size_t digits(int n) {
  std::size_t count = 1;
  for (; n >= 10; n /= 10) ++count;
  return count;
}

using console::is_blank;

int fg_of(const console::Cell& c) { return console::ansi_colour(c.attr & 0x0F); }
int bg_of(const console::Cell& c) { return console::ansi_colour((c.attr >> 4) & 7); }
int blink_of(const console::Cell& c) { return (c.attr >> 7) & 1; }

std::size_t cell_bytes(const console::Cell& c) { return console::to_utf8(console::kCp866[c.ch]).size(); }

// "\e[" parameters joined by ';' "m"; each colour parameter is two digits
// (30-37, 90-97, 40-47), blink on is "5" and off "25".
std::size_t sgr_bytes(bool fg, bool bg, int blink_change) {
  std::size_t params = 0, bytes = 3;
  if (fg) bytes += 2, ++params;
  if (bg) bytes += 2, ++params;
  if (blink_change > 0) bytes += 1, ++params;
  if (blink_change < 0) bytes += 2, ++params;
  if (params == 0) return 0;
  return bytes + params - 1;
}

}  // namespace

std::size_t cursor_move_bytes(int column, int row) { return 4 + digits(row) + digits(column); }

std::size_t colour_change_bytes(Pen& pen, const console::Cell& cell) {
  const bool blank = is_blank(cell.ch);
  const bool fg = !blank && pen.fg != fg_of(cell);
  const bool bg = pen.bg != bg_of(cell);
  const int blink = blank || pen.blink == blink_of(cell) ? 0 : blink_of(cell) ? 1 : -1;
  if (fg) pen.fg = fg_of(cell);
  if (bg) pen.bg = bg_of(cell);
  if (blink != 0) pen.blink = blink_of(cell);
  return sgr_bytes(fg, bg, blink);
}

bool looks_different(const console::Cell& a, const console::Cell& b) {
  if (is_blank(a.ch) && is_blank(b.ch)) return bg_of(a) != bg_of(b);
  return !(a == b);
}

std::size_t lower_bound(const console::Screen* before, const console::Screen& after, Pen& pen) {
  std::size_t bytes = 0;
  for (int row = 1; row <= console::kRows; ++row) {
    bool in_run = false;
    for (int column = 1; column <= console::kColumns; ++column) {
      const console::Cell& cell = after.cell(column, row);
      if (before && !looks_different(before->cell(column, row), cell)) {
        in_run = false;
        continue;
      }
      if (!in_run) bytes += cursor_move_bytes(column, row);
      in_run = true;
      bytes += colour_change_bytes(pen, cell) + cell_bytes(cell);
    }
  }
  return bytes;
}

std::size_t full_repaint(const console::Screen& screen) {
  std::size_t bytes = 0;
  int attr = -1;
  for (int row = 1; row <= console::kRows; ++row) {
    bytes += cursor_move_bytes(1, row);
    for (int column = 1; column <= console::kColumns; ++column) {
      const console::Cell& cell = screen.cell(column, row);
      if (cell.attr != attr) bytes += sgr_bytes(true, true, blink_of(cell) ? 1 : 0);
      attr = cell.attr;
      bytes += cell_bytes(cell);
    }
  }
  return bytes;
}

}  // namespace vt
