#!/bin/bash
# Resized to 60x20 and back while keys are being encrypted: the notice while it is
# too small, then the dialog as it was, cursor and all, and the encryption goes on.
source "$(dirname "$0")/lib.sh" "$@"

start_pane xterm-256color
open_dialog
to_encryption
# With n = 33 and e = 7: a (97) is 4, b (98) is 32.
keys a b
wait_still '^ +4 32 *$'

# The box's rows that its shadow closes read back whole (see signals_in_dialog).
box_rows() { visible_screen | sed -n 10,15p; }
text_before=$(capture)
colours_before=$(box_rows)
cursor_before=$(pane_flag cursor_x),$(pane_flag cursor_y)
expect_eq "the cursor after the numbers" "26,10" "$cursor_before"

shrink_to_notice

tm resize-window -t e2e -x 80 -y 25
wait_still '^ +4 32 *$'
expect_eq "the dialog's text again" "$text_before" "$(capture)"
expect_eq "the dialog's colours again" "$colours_before" "$(box_rows)"
expect_eq "the cursor where it was" "$cursor_before" "$(pane_flag cursor_x),$(pane_flag cursor_y)"
expect_eq "the cursor shown" 1 "$(pane_flag cursor_flag)"

keys a
wait_still '^ +4 32 4 *$'
leave_dialog_and_exit
expect_eq "exit status" 0 "$(wait_exit)"
expect_given_back
expect_none_left
pass "resize while encrypting"
