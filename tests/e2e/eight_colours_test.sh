#!/bin/bash
# On a terminal of 8 colours and 64 colour pairs the first screen keeps its colours.
source "$(dirname "$0")/lib.sh" "$1"

start_pane xterm
wait_still '< Enter >'
expect_eq "TERM in the program" xterm "$(tr '\0' '\n' </proc/"$(program_pid)"/environ | sed -n 's/^TERM=//p')"
runs=$(colour_runs)
expect_eq "menu colours" "10:0/2 34:0/7 36:7/7" "$(sed -n 1p <<<"$runs")"
expect_eq "shade colours" "80:4/7" "$(sed -n 2p <<<"$runs")"
expect_eq "status colours" "31:1/7 9:4/7" "$(sed -n 25p <<<"$runs")"
keys Left
wait_still
# The exit item highlighted: the blocks take its green background.
expect_eq "menu colours at the exit item" "35:0/7 9:0/2 36:7/2" "$(colour_runs | sed -n 1p)"
keys Enter
expect_eq "exit status" 0 "$(wait_exit)"
expect_terminal_given_back
pass "eight colours"
