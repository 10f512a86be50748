// Terminals that differ from xterm, each as what the renderer is told (its
// capabilities) and how the emulator plays it (its quirks), and the check that the
// emulated terminal shows a screen after the renderer's bytes.
#pragma once

#include <string>

#include "console/terminal/renderer.h"
#include "console/screen.h"
#include "tests/support/vt.h"
#include "tests/support/xterm_caps.h"

namespace variants {

struct Variant {
  console::TerminalCaps caps = console::xterm_caps();
  vt::Terminal::Quirks quirks;
  bool last_cell_unwritable = false;  // the renderer may leave the bottom-right cell as it was
  int columns = console::kColumns, rows = console::kRows;  // the terminal's size
};

// Each takes something of xterm's away.
void eight_colours(Variant& v);      // bright foregrounds are bold on the dark ones
void no_colours(Variant& v);         // vt220: drawn as a monochrome PC display shows colours
void last_cell_scrolls(Variant& v);  // writing the bottom-right cell scrolls the screen
// Auto margins that cannot be switched off (ansi): the bottom-right cell is inserted
// by xterm's insert_blank when `insert_blank`, else in insert mode when `insert_mode`,
// else it cannot be written.
void fixed_margins(Variant& v, bool insert_blank, bool insert_mode);
void without_erases_and_steps(Variant& v, bool clear_to_line_end_too);
void erase_to_default_colours(Variant& v);
void plain_reset(Variant& v);  // a reset that is a plain colour change
void colours_256(Variant& v);     // the VGA colours as the nearest of 256
void direct_colours(Variant& v);  // the VGA colours themselves
void cursor_always_shown(Variant& v);  // vt100: the cursor cannot be hidden
void larger(Variant& v, int columns, int rows);  // the picture in the middle

// Empty when the terminal shows `screen`: its cells (in a larger terminal in its
// middle, all else black), the cursor where the screen has it and as visible (or,
// where it cannot be hidden, in the picture's last cell), and under a visible
// cursor even a blank's foreground, which the cursor takes on. Else what differs.
std::string difference(const Variant& v, const vt::Shown& terminal, const console::Screen& screen);

}  // namespace variants
