#!/bin/bash
# The cursor at the number prompt is the PC's: a blinking underline, in xterm.
source "$(dirname "$0")/lib.sh" "$@"

# The cursor of the first prompt, at the box's third column of its third row: a blank cell.
CURSOR_COLUMN=22 CURSOR_ROW=11

one_colour() { [[ $1 =~ ^[0-9a-f]{6}:[0-9]+$ ]]; }
# An underline: the top three quarters of the cell one colour, and another in
# its bottom rows; both asked of one sampling process.
underline_shown() {
  local top bottom
  { read -r top; read -r bottom; } < <(printf 'rows %d %d %d %d\n' \
    "$CURSOR_COLUMN" "$CURSOR_ROW" 0 $((CELL_H * 3 / 4)) "$CURSOR_COLUMN" "$CURSOR_ROW" $((CELL_H - 2)) "$CELL_H" | pixels)
  one_colour "$top" && ! [[ $bottom =~ ^${top%%:*}:[0-9]+$ ]]
}
# Nothing in the cell: the cursor in the off phase of its blink.
cursor_off() { one_colour "$(cell_colours "$CURSOR_COLUMN" "$CURSOR_ROW")"; }
shot_underline() { shot && underline_shown; }
shot_off() { shot && cursor_off; }

# xterm blinks faster than its default (0.15 s each way, not 0.6 on and 0.3
# off), so that the looks for the blink wait less; each phase still outlasts a
# screenshot and its look (about 0.05 s).
XTERM_TN=xterm-256color XTERM_OPTIONS="-bcn 150 -bcf 150" start_xterm 80x25
open_dialog
# xterm shows the cursor's shape only in a window that has the focus.
xdotool windowfocus --sync "$WID"
poll "an underline cursor at the prompt" shot_underline
poll "the underline cursor blinking off" shot_off
poll "the underline cursor blinking on again" shot_underline
pass "a blinking underline cursor at the prompt"
