#!/bin/bash
# SIGTERM at a key wait: the terminal is given back and the process dies by SIGTERM.
source "$(dirname "$0")/lib.sh" "$1"

start_pane xterm-256color
wait_still '< Enter >'
keys Right
wait_still
kill -TERM "$(program_pid)"
expect_eq "exit status (128 + SIGTERM)" 143 "$(wait_exit)"
expect_given_back
pass "SIGTERM"
