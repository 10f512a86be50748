#!/bin/bash
# Standard input and output redirected away from the terminal leave the screen and
# the keys alone: both stay on the controlling terminal.
source "$(dirname "$0")/lib.sh" "$1"

REDIRECT=1 start_pane xterm-256color
wait_still '< Enter >'
expect_eq "menu row" "  Данные    Запуск    О программе    Выход  $(repeat █ 36)" "$(row 1)"
expect_eq "menu colours" "10:0/2 34:0/7 36:7/7" "$(colour_runs | sed -n 1p)"
keys Right
wait_still
expect_eq "keys from the terminal" "10:0/7 10:0/2 24:0/7 36:7/7" "$(colour_runs | sed -n 1p)"
keys Right Right Enter
expect_eq "exit status" 0 "$(wait_exit)"
expect_terminal_given_back
expect_eq "nothing of the screen on standard output" 0 "$(wc -c <"$WORK/stdout")"
pass "redirected streams"
