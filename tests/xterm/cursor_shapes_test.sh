#!/bin/bash
# The PC's blinking underline at the number prompt in the terminals whose
# descriptions do not say they can set the cursor's shape but which can (urxvt,
# kitty), and in st, whose description does (st draws every underline steady);
# after the exit item each shows its own cursor again, a block, and after a
# SIGKILL too, once `reset` (in kitty `tput reset`) and what the manual page adds
# for it have run. And through tmux in xterm, with tmux's type tmux-256color, to
# the exit item.
source "$(dirname "$0")/lib.sh" "$@"
source "$HERE/terminals.sh"

# The cursor of the first prompt, at the box's third column of its third row: a blank cell.
PROMPT_COLUMN=22 PROMPT_ROW=11
one_colour() { [[ $1 =~ ^[0-9a-f]{6}:[0-9]+$ ]]; }
# An underline: the top three quarters of the cell one colour, and another in
# its bottom rows; both asked of one sampling process.
underline_shown() {
  local top bottom
  { read -r top; read -r bottom; } < <(printf 'rows %d %d %d %d\n' \
    "$CURSOR_COLUMN" "$CURSOR_ROW" 0 $((CELL_H * 3 / 4)) "$CURSOR_COLUMN" "$CURSOR_ROW" $((CELL_H - 2)) "$CELL_H" | pixels)
  one_colour "$top" && ! [[ $bottom =~ ^${top%%:*}:[0-9]+$ ]]
}
# A block: the whole cell one colour, not the blank cell's beside it.
block_shown() {
  local all beside
  { read -r all; read -r beside; } < <(printf 'cell %d %d\n' "$CURSOR_COLUMN" "$CURSOR_ROW" $((CURSOR_COLUMN + 1)) "$CURSOR_ROW" |
                                      pixels)
  one_colour "$all" && [ "${all%%:*}" != "${beside%%[: ]*}" ]
}
cursor_off() { one_colour "$(cell_colours "$CURSOR_COLUMN" "$CURSOR_ROW")"; }
shot_underline() { shot && underline_shown; }
shot_off() { shot && cursor_off && ! block_shown; }
shot_block() { shot && block_shown; }

# What puts the cursor right after a SIGKILL, beside reset, as the manual page says.
declare -A AFTER_KILL=([urxvt]='\033[2 q' [kitty]='' [st]='\033[0 q')
# The reset each runs: in kitty `tput reset`, which the manual page names beside
# reset and which does not wait the second reset waits for the terminal to settle.
declare -A RESET=([urxvt]=reset [kitty]='tput reset' [st]=reset)

# From the start: the data item, and the cursor at the prompt. Screenshots are
# taken once the prompt is shown, not through the dialog's opening.
to_prompt() {  # kind
  wait_text 'Выберите'
  keys Return
  wait_text 'Vvedite pervoe chislo:'
  CURSOR_COLUMN=$PROMPT_COLUMN CURSOR_ROW=$PROMPT_ROW
  # The terminals draw a focused window's cursor only.
  xdotool windowfocus --sync "$WID"
  poll "$1: an underline cursor at the prompt" shot_underline
}
# After the program: the cursor home, on a cleared screen, and a block there.
expect_own_cursor() {  # what
  CURSOR_COLUMN=1 CURSOR_ROW=1
  xdotool windowfocus --sync "$WID"
  poll "$1: its own block cursor back" shot_block
  pass "$1: its own cursor back"
}

# Each terminal and way out starts one terminal; ctest runs each as a test of its
# own. Run by hand, the script plays them all.
# variants: urxvt:exit urxvt:kill kitty:exit kitty:kill st:exit st:kill tmux:exit
for variant in $(test_variants); do
  kind=${variant%%:*} ending=${variant#*:}
  command -v "$kind" >/dev/null || skip "$kind is not installed"
  if [ "$ending" = kill ]; then
    AFTER_PROGRAM="${RESET[$kind]}; printf '${AFTER_KILL[$kind]}\033[H\033[2J'" start_terminal "$kind" 80x25
    to_prompt "$kind"
    kill -KILL "$(program_pid)"
    expect_eq "$kind: status after SIGKILL" 137 "$(wait_exit)"
    expect_own_cursor "$kind, after SIGKILL and ${RESET[$kind]}${AFTER_KILL[$kind]:+ and printf '${AFTER_KILL[$kind]}'}"
    continue
  fi
  if [ "$kind" = tmux ]; then
    # xterm blinks faster than its default, as kitty does (cursor_test.sh).
    AFTER_PROGRAM='printf "\033[H\033[2J"' XTERM_OPTIONS="-bcn 150 -bcf 150" start_through tmux 80x26
  else
    AFTER_PROGRAM='printf "\033[H\033[2J"' start_terminal "$kind" 80x25
  fi
  to_prompt "$kind"
  if [ "$kind" = st ]; then
    pass "st: an underline cursor at the prompt"
  else
    poll "$kind: the underline cursor blinking off" shot_off
    poll "$kind: the underline cursor blinking on again" shot_underline
    pass "$kind: a blinking underline cursor at the prompt"
  fi
  # Ctrl-D ends the dialog, a key on the backdrop, and the exit item from the data item.
  keys ctrl+d
  wait_text 'Нажмите'
  keys x
  wait_text 'Выберите'
  keys Left Return
  expect_eq "$kind: status after the exit item" 0 "$(wait_exit)"
  expect_own_cursor "$kind, after the exit item"
done
