#!/bin/bash
# In the encryption stage Alt with a letter is one extended key, as on a PC: it shows
# two numbers, 0 and its code's, and the dialog goes on. So do Shift-Tab and the
# modified arrows; Ctrl-J is 10, with no 0 before it.
source "$(dirname "$0")/lib.sh" "$@"
source "$(dirname "$0")/dialog_lib.sh"

start_pane xterm-256color
open_dialog
to_encryption  # n = 33, e = 7

# Alt-A is 0, 30; then a plain a (97) shows the Esc before it was not taken alone.
keys M-a
expected="$(cipher 7 33 0) $(cipher 7 33 30) "
wait_still "^ +${expected% }$"
expect_eq "Alt-A: 0 and 30's number" "$(repeat ' ' 21)${expected% }" "$(row 11)"
keys a
expected+="$(cipher 7 33 97) "
wait_still "^ +${expected% }$"
expect_eq "the prompt stays" "  Vvodite vash text dla shifrovaniya:" "$(box_row 2)"

# Alt-Z (44) in capitals, Shift-Tab (15), Ctrl-Right (116), Alt-Left (155), Ctrl-J (10).
keys M-Z BTab C-Right M-Left C-j
for code in 0 44 0 15 0 116 0 155 10; do expected+="$(cipher 7 33 "$code") "; done
wait_still "^ +${expected% }$"
expect_eq "the numbers of the modified keys" "$(repeat ' ' 21)${expected% }" "$(row 11)"

leave_dialog_and_exit
expect_eq "exit status" 0 "$(wait_exit)"
expect_given_back
pass "Alt and other modified keys while encrypting"
