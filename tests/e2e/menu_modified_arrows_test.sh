#!/bin/bash
# In the menu only Left and Right move the highlight, with Shift too (a PC gives the
# same codes); Ctrl and Alt with them give other codes, which the menu ignores.
source "$(dirname "$0")/lib.sh" "$@"
source "$(dirname "$0")/dialog_lib.sh"

start_pane xterm-256color
wait_still '< Enter >'
before=$(screen_state)
keys C-Right M-Right C-Left M-Left C-M-Right
wait_keys_taken
wait_still
expect_eq "the menu unchanged" "$before" "$(screen_state)"

keys S-Right
wait_still
expect_eq "Shift-Right moves" "10:0/7 10:0/2 24:0/7 36:7/7" "$(colour_runs | sed -n 1p)"
exit_from_menu 1
pass "modified arrows in the menu"
