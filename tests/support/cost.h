// What showing a screen costs in terminal bytes: the least a renderer can send to
// turn one screen into the next, and what a renderer that repaints everything sends.
#pragma once

#include <array>
#include <cstddef>
#include <string>

#include "console/terminal/colours.h"
#include "console/screen.h"

namespace vt {

// The colours the terminal is drawing with, as PC colours: the terminal's own
// default colours, which are none of the PC's, until something is written.
// Nothing blinks at first.
struct Pen {
  int fg = -1, bg = -1, blink = 0;
};

// The terminal the bytes are counted for: the SGR parameters it is sent for each
// PC colour ("93", "38;5;227"), and its size, with the picture in its middle.
struct Display {
  std::array<std::string, 16> foreground;
  std::array<std::string, 8> background;
  int columns = console::kColumns, rows = console::kRows;

  Display();  // xterm's sixteen colours: 30-37, 90-97, 40-47
  // The parameters of these strings, each one SGR.
  explicit Display(const console::ColourStrings& colours, int columns = console::kColumns,
                   int rows = console::kRows);
  int left() const { return columns > console::kColumns ? (columns - console::kColumns) / 2 : 0; }
  int top() const { return rows > console::kRows ? (rows - console::kRows) / 2 : 0; }
};

// Bytes of one cursor move, "\e[row;columnH".
std::size_t cursor_move_bytes(int column, int row);
// Bytes of the colour change that makes `pen` draw `cell`, and `pen` updated; 0 when
// no change is needed. A blank shows only its background, so its foreground is free.
std::size_t colour_change_bytes(Pen& pen, const console::Cell& cell, const Display& display = {});
// Whether a cell looks different: a blank that keeps its background has not changed.
bool looks_different(const console::Cell& a, const console::Cell& b);

// The lower bound from `before` to `after`: the UTF-8 bytes of every changed cell,
// one cursor move per run of changed cells on a row, and a colour change wherever
// the cell's colours differ from the cell written before. `pen` carries the
// colours from one screen to the next. With no `before`, every cell counts, and
// in a larger terminal every cell of the black border around the picture too.
std::size_t lower_bound(const console::Screen* before, const console::Screen& after, Pen& pen,
                        const Display& display = {});

// A full repaint: a cursor move to the start of every row, every cell, and the
// whole colour pair wherever the attribute differs from the cell before.
std::size_t full_repaint(const console::Screen& screen, const Display& display = {});

}  // namespace vt
