/*
 * Edits a Variant in place, step by step, from xterm towards a lesser terminal, and then judges
 * what the emulator shows. Where the terminal itself behaves differently, the capabilities told to
 * the renderer and the quirks given to the emulator are changed together, because a renderer told
 * one thing and an emulator doing another would make the check fail or prove nothing. difference
 * looks at the cells first and at the cursor only once they match.
 */
#include "tests/support/terminal_variants.h"

#include "console/cp866.h"

namespace variants {

// Entries 8 to 15 are emptied and 0 to 7 kept. No quirk is needed, since the checks already read
// bold on a dark colour as its bright one.
void eight_colours(Variant& v) {
  v.caps.colours = console::TerminalCaps::Colours::Eight;
  for (int i = 8; i < 16; ++i) v.caps.foreground[i].clear();
}

void no_colours(Variant& v) {
  v.caps.colours = console::TerminalCaps::Colours::None;
  for (std::string& s : v.caps.foreground) s.clear();
  for (std::string& s : v.caps.background) s.clear();
  v.quirks.monochrome = true;
}

void last_cell_scrolls(Variant& v) {
  v.caps.last_cell_scrolls = true;
  v.quirks.wraps_at_once = true;
}

void fixed_margins(Variant& v, bool insert_blank, bool insert_mode) {
  v.caps.margins_off.clear(), v.caps.margins_on.clear();
  v.quirks.fixed_margins = true;
  if (!insert_blank) v.caps.insert_blank.clear();
  if (!insert_mode) v.caps.insert_on.clear(), v.caps.insert_off.clear();
  // Only with both ways of inserting gone is the last cell excused in difference.
  v.last_cell_unwritable = !insert_blank && !insert_mode;
}

// The emulator still obeys these sequences; only the renderer isn't told of them.
void without_erases_and_steps(Variant& v, bool clear_to_line_end_too) {
  v.caps.erase_characters = nullptr;
  v.caps.move_right = nullptr;
  v.caps.erase_all.clear();
  if (clear_to_line_end_too) v.caps.clear_to_line_end.clear();
}

void erase_to_default_colours(Variant& v) {
  v.caps.erase_uses_background = false;
  v.quirks.erase_uses_background = false;
}

void plain_reset(Variant& v) { v.caps.reset = "\x1b[0m"; }

namespace {

// The emulator turns such colours back into the nearest PC colour, so the same check serves them.
void use(Variant& v, const console::ColourStrings& colours) {
  v.caps.foreground = colours.foreground;
  v.caps.background = colours.background;
}

}  // namespace

void colours_256(Variant& v) { use(v, console::vga_256_colours()); }

void direct_colours(Variant& v) { use(v, console::vga_direct_colours()); }

void cursor_always_shown(Variant& v) {
  v.caps.hide_cursor.clear(), v.caps.show_cursor.clear();
  v.quirks.hides_cursor = false;
}

void larger(Variant& v, int columns, int rows) { v.columns = columns, v.rows = rows; }

std::string difference(const Variant& v, const vt::Shown& terminal, const console::Screen& screen) {
  using console::kColumns, console::kRows;
  const std::string cells = terminal.difference(screen);
  // Cells are compared row by row and the first mismatch is reported, so this prefix means all the
  // others matched. It must stay in step with the wording in vt.cpp; the colon keeps out positions
  // "of the terminal".
  if (!cells.empty() && !(v.last_cell_unwritable && cells.starts_with("column 80, row 25:"))) return cells;
  // This case returns before the visibility test, which such a terminal could not pass. On 100 by
  // 31 the border before the picture is 10 and 3, so the cursor belongs at 90,28.
  if (!screen.cursor_visible() && v.caps.hide_cursor.empty()) {
    // Parked in the picture's last cell.
    if (terminal.cursor_column != terminal.left() + kColumns || terminal.cursor_row != terminal.top() + kRows)
      return "the cursor that cannot be hidden is at " + std::to_string(terminal.cursor_column) + "," +
             std::to_string(terminal.cursor_row);
    return {};
  }
  if (terminal.cursor_visible != screen.cursor_visible())
    return "cursor visible " + std::to_string(terminal.cursor_visible) + ", should be " +
           std::to_string(screen.cursor_visible());
  if (!screen.cursor_visible()) return {};
  const int column = screen.cursor_column(), row = screen.cursor_row();
  if (terminal.cursor_column != column + terminal.left() || terminal.cursor_row != row + terminal.top())
    return "cursor at " + std::to_string(terminal.cursor_column) + "," + std::to_string(terminal.cursor_row) +
           ", should be at " + std::to_string(column + terminal.left()) + "," + std::to_string(row + terminal.top());
  const console::Cell& want = screen.cell(column, row);
  // The cell comparison ignores a blank's foreground, so it is checked here.
  if (console::shows_blank(want.ch) && !terminal.monochrome &&
      !(v.last_cell_unwritable && column == kColumns && row == kRows)) {
    const vt::Cell& got = terminal.cell(column + terminal.left(), row + terminal.top());
    // The default foreground counts as 7, and bold brightens a dark one: 1 becomes 9.
    int fg = got.fg < 0 ? 7 : got.fg;
    if (got.bold && fg < 8) fg += 8;
    const int wanted = console::ansi_colour(want.attr & 15);
    if (fg != wanted)
      return "the blank under the cursor has foreground " + std::to_string(fg) + ", should be " +
             std::to_string(wanted);
  }
  return {};
}

}  // namespace variants
