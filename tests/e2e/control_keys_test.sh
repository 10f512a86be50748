#!/bin/bash
# Ctrl-C, Ctrl-Z, Ctrl-\, Ctrl-S and Ctrl-Q are keys: nothing is interrupted,
# stopped or frozen, and the menu ignores them like any other key.
source "$(dirname "$0")/lib.sh" "$@"

start_pane xterm-256color
wait_still '< Enter >'
before=$(screen_state)
keys C-c C-z 'C-\' C-s Escape Up Home F1
wait_keys_taken
expect_eq "the menu unchanged" "$before" "$(screen_state)"
process_runs "$(program_pid)" || fail "the program is gone"
[ ! -f "$WORK/stopped" ] || fail "the program stopped"

# After Ctrl-S the terminal must not be frozen: Right still moves the highlight.
keys Right
wait_for "10:0/7 10:0/2 24:0/7 36:7/7" menu_runs  # Right after the control keys
keys C-q Right Right Enter
expect_eq "exit status" 0 "$(wait_exit)"
expect_given_back
pass "control keys"
