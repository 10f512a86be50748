/*
 * Runs bytes through a libvterm emulator and copies the result into a Shown. Bytes fed in change
 * the emulator's state, and a snapshot reads cells and cursor position back from it. Cursor
 * visibility comes another way: a callback stores it in the object as the bytes are parsed.
 */
#include "tests/support/vterm_screen.h"

#include <vterm.h>

#include "console/terminal/colours.h"
#include "console/terminal/renderer.h"

namespace vt {

namespace {

// An ANSI colour number, -1 for the terminal's own; one of the 256 above 15, or
// given as RGB, is the PC colour nearest to it.
int colour_of(const VTermColor& c, bool foreground) {
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c)) return -1;
  if (VTERM_COLOR_IS_INDEXED(&c) && c.indexed.idx < 16) return c.indexed.idx;
  const console::Rgb rgb = VTERM_COLOR_IS_INDEXED(&c) ? console::rgb_of_256(c.indexed.idx)
                                                      : console::Rgb{c.rgb.red, c.rgb.green, c.rgb.blue};
  // nearest_pc answers in the PC's numbering, so the result is converted to match the ANSI indices
  // returned above.
  return console::ansi_colour(vt::nearest_pc(rgb));
}

int set_property(VTermProp property, VTermValue* value, void* user) {
  if (property == VTERM_PROP_CURSORVISIBLE) *static_cast<bool*>(user) = value->boolean != 0;
  return 1;
}

VTermScreenCallbacks callbacks() {
  VTermScreenCallbacks c{};
  c.settermprop = set_property;
  return c;
}

// libvterm keeps the pointer to this table, not a copy, so it must outlive each emulator.
const VTermScreenCallbacks kCallbacks = callbacks();

}  // namespace

Libvterm::Libvterm(int columns, int rows) : vterm_(vterm_new(rows, columns)), columns_(columns), rows_(rows) {
  vterm_set_utf8(vterm_, 1);
  screen_ = vterm_obtain_screen(vterm_);
  // Set before the reset, so that the reset's own cursor state is reported too. libvterm holds the
  // member's address, so the object must not move.
  vterm_screen_set_callbacks(screen_, &kCallbacks, &cursor_visible_);
  vterm_screen_reset(screen_, 1);
}

Libvterm::~Libvterm() { vterm_free(vterm_); }

void Libvterm::feed(std::string_view bytes) { vterm_input_write(vterm_, bytes.data(), bytes.size()); }

Shown Libvterm::shown() const {
  Shown shown;
  shown.columns = columns_, shown.rows = rows_;
  shown.cells.assign(static_cast<std::size_t>(columns_ * rows_), Cell{});
  for (int row = 0; row < rows_; ++row) {
    for (int column = 0; column < columns_; ++column) {
      VTermScreenCell c;
      vterm_screen_get_cell(screen_, VTermPos{row, column}, &c);
      Cell& cell = shown.cells[static_cast<std::size_t>(row * columns_ + column)];
      // An erased cell holds no character and counts as a space; combining marks after the first
      // code point are dropped.
      cell.ch = c.chars[0] == 0 ? U' ' : c.chars[0];
      cell.fg = colour_of(c.fg, true);
      cell.bg = colour_of(c.bg, false);
      cell.bold = c.attrs.bold, cell.blink = c.attrs.blink, cell.reverse = c.attrs.reverse;
    }
  }
  VTermPos cursor;
  vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &cursor);
  // libvterm counts from 0, Shown from 1: the top left corner, 0 and 0, becomes 1 and 1.
  shown.cursor_row = cursor.row + 1, shown.cursor_column = cursor.col + 1;
  shown.cursor_visible = cursor_visible_;
  return shown;
}

}  // namespace vt
