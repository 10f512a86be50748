#!/bin/bash
# The exit item ends the program with the terminal as it was before the start.
source "$(dirname "$0")/lib.sh" "$1"

start_pane xterm-256color
wait_still '< Enter >'
keys Left Enter
expect_eq "exit status" 0 "$(wait_exit)"
expect_given_back
expect_eq "nothing on standard error" "" "$(cat "$WORK/stderr")"
pass "exit item"
