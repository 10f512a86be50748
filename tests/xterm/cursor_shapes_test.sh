#!/bin/bash
# The PC's blinking underline at the number prompt in the terminals whose
# descriptions do not say they can set the cursor's shape but which can (urxvt,
# kitty), and in st, whose description does (st draws every underline steady);
# after the exit item each shows its own cursor again, a block.
source "$(dirname "$0")/lib.sh" "$@"
source "$HERE/terminals.sh"

# The cursor of the first prompt, at the box's third column of its third row: a blank cell.
PROMPT_COLUMN=22 PROMPT_ROW=11
one_colour() { [[ $1 =~ ^[0-9a-f]{6}:[0-9]+$ ]]; }
# Pixel rows Y0 up to Y1 of a cell.
rows_of() { cell_rows_colours "$CURSOR_COLUMN" "$CURSOR_ROW" "$1" "$2"; }
# An underline: the top three quarters of the cell one colour, and another in its bottom rows.
underline_shown() {
  local top bottom
  top=$(rows_of 0 $((CELL_H * 3 / 4))) bottom=$(rows_of $((CELL_H - 2)) "$CELL_H")
  one_colour "$top" && ! [[ $bottom =~ ^${top%%:*}:[0-9]+$ ]]
}
# A block: the whole cell one colour, not the blank cell's beside it.
block_shown() {
  local all
  all=$(cell_colours "$CURSOR_COLUMN" "$CURSOR_ROW")
  one_colour "$all" && [ "${all%%:*}" != "$(cell_bg $((CURSOR_COLUMN + 1)) "$CURSOR_ROW")" ]
}
cursor_off() { one_colour "$(cell_colours "$CURSOR_COLUMN" "$CURSOR_ROW")"; }
shot_underline() { shot && underline_shown; }
shot_off() { shot && cursor_off && ! block_shown; }
shot_block() { shot && block_shown; }

# After the program: the screen cleared and the cursor home.
export AFTER_PROGRAM='printf "\033[H\033[2J"'

for kind in urxvt kitty st; do
  if ! command -v "$kind" >/dev/null; then
    echo "left out: $kind is not installed"
    continue
  fi
  start_terminal "$kind" 80x25
  wait_idle
  keys Return
  CURSOR_COLUMN=$PROMPT_COLUMN CURSOR_ROW=$PROMPT_ROW
  # The terminals draw a focused window's cursor only.
  xdotool windowfocus --sync "$WID"
  poll "$kind: an underline cursor at the prompt" shot_underline
  if [ "$kind" = st ]; then
    pass "st: an underline cursor at the prompt"
  else
    poll "$kind: the underline cursor blinking off" shot_off
    poll "$kind: the underline cursor blinking on again" shot_underline
    pass "$kind: a blinking underline cursor at the prompt"
  fi
  # Ctrl-D ends the dialog, a key on the backdrop, and the exit item from the data item.
  wait_idle
  keys ctrl+d
  wait_idle
  keys x
  wait_idle
  keys Left Return
  expect_eq "$kind: status after the exit item" 0 "$(wait_exit)"
  CURSOR_COLUMN=1 CURSOR_ROW=1
  xdotool windowfocus --sync "$WID"
  poll "$kind: its own block cursor back" shot_block
  pass "$kind: its own cursor back after the exit item"
done
