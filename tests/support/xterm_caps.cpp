/*
 * Builds a TerminalCaps from fixed xterm escape sequences, with glyphs converted from CP866 to
 * UTF-8, so no terminal description is read.
 */
#include "tests/support/xterm_caps.h"

#include <string>

#include "console/cp866.h"

namespace console {

TerminalCaps xterm_caps() {
  TerminalCaps caps;
  caps.colours = TerminalCaps::Colours::Sixteen;
  for (int i = 0; i < 16; ++i) {
    const int a = ansi_colour(i);
    // The index is a PC colour, the code an ANSI one: ANSI 0 to 7 give 30 to 37, and 8 to 15 give
    // 90 to 97, so 9 becomes 91.
    caps.foreground[i] = "\x1b[" + std::to_string(a < 8 ? 30 + a : 90 + a - 8) + "m";
  }
  for (int i = 0; i < 8; ++i) caps.background[i] = "\x1b[" + std::to_string(40 + ansi_colour(i)) + "m";
  caps.reset = "\x1b(B\x1b[m";
  caps.bold = "\x1b[1m";
  caps.blink = "\x1b[5m";
  caps.reverse = "\x1b[7m";
  caps.hide_cursor = "\x1b[?25l";
  caps.show_cursor = "\x1b[?12l\x1b[?25h";
  caps.erase_all = "\x1b[H\x1b[2J";
  caps.clear_to_line_end = "\x1b[K";
  caps.alert = "\a";
  caps.margins_off = "\x1b[?7l";
  caps.margins_on = "\x1b[?7h";
  caps.insert_blank = "\x1b[@";
  caps.insert_on = "\x1b[4h";
  caps.insert_off = "\x1b[4l";
  caps.erase_uses_background = true;
  caps.last_cell_scrolls = false;
  // The sequence wants the row first, the reverse of the parameters: column 5, row 3 gives "3;5H".
  caps.move_to = [](int column, int row) {
    return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
  };
  caps.erase_characters = [](int count) { return "\x1b[" + std::to_string(count) + "X"; };
  caps.move_right = [](int count) { return "\x1b[" + std::to_string(count) + "C"; };
  caps.step_left = "\b";
  for (int b = 0; b < 256; ++b) caps.glyphs[b] = to_utf8(kCp866[b]);
  return caps;
}

}  // namespace console
