#!/bin/bash
# The VGA screen in a real terminal: its colours as the nearest of 256 (or exact
# where COLORTERM says so), none under NO_COLOR, and in a larger pane the picture
# in the middle with the cursor moved with it and black around it.
source "$(dirname "$0")/lib.sh" "$@"
source "$(dirname "$0")/dialog_lib.sh"

# name | env for the program | what light gray behind is sent as
cases=(
  "256 colours||48;5;248m"
  "direct colour|COLORTERM=truecolor|48;2;170;170;170m"
)
for c in "${cases[@]}"; do
  IFS='|' read -r name env gray <<<"$c"
  new_server
  # shellcheck disable=SC2086  # the env words are separate assignments
  start_pane xterm-256color $env
  wait_still '< Enter >'
  capture -e | grep -qF "$gray" || fail "$name: light gray is not sent as $gray"
  expect_eq "$name: read back as the PC's colours" "31:1/7 9:4/7" "$(colour_runs | sed -n 25p)"
  keys Left Enter
  expect_eq "$name: exit status" 0 "$(wait_exit)"
  pass "vga screen: $name"
done

# NO_COLOR: the monochrome screen, light gray behind as reverse video.
new_server
start_pane xterm-256color NO_COLOR=1
wait_still '< Enter >'
capture -e | grep -q $'\e\\[[0-9;]*7m' || fail "NO_COLOR: nothing reversed"
if capture -e | grep -Eq $'\e\\[([0-9;]*;)?(3[0-7]|4[0-7]|9[0-7]|38|48)[;m]'; then
  fail "NO_COLOR: a colour was sent"
fi
keys Left Enter
expect_eq "NO_COLOR: exit status" 0 "$(wait_exit)"
pass "vga screen: NO_COLOR"

# A larger pane: 10 columns and 3 rows of border before the picture.
new_server
start_pane xterm-256color
tm resize-window -t e2e -x 100 -y 31
open_dialog
expect_eq "the prompt in the middle" "$(repeat ' ' 31)Vvedite pervoe chislo:" "$(row 13 | sed 's/ *$//')"
expect_eq "the cursor moved with the picture" "31,13" "$(pane_flag cursor_x),$(pane_flag cursor_y)"
expect_eq "black left of every row" "10:0" "$(colour_runs bg | sed -n '4,28p' | cut -d' ' -f1 | sort -u)"
keys 1 1
wait_still '^ {31}11$'
expect_eq "the echo in the middle" "33,13" "$(pane_flag cursor_x),$(pane_flag cursor_y)"
pass "vga screen: a larger pane"
