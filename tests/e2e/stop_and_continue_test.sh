#!/bin/bash
# SIGTSTP gives the terminal back while stopped; on continuing the screen is
# painted whole again and the keys work. Likewise after SIGSTOP from outside.
source "$(dirname "$0")/lib.sh" "$@"

start_pane xterm-256color
wait_still '< Enter >'
before=$(screen_state)
pid=$(program_pid)

stop_program
expect_eq "the user's screen while stopped" "marker-before-start" "$(row 1)"

: > "$WORK/resume"
wait_flag alternate_on 1
wait_still '< Enter >'
expect_eq "the whole screen again" "$before" "$(screen_state)"
expect_eq "cursor hidden again" 0 "$(pane_flag cursor_flag)"
keys Right
wait_for "10:0/7 10:0/2 24:0/7 36:7/7" menu_runs  # keys work after the stop
moved=$(screen_state)

# SIGSTOP cannot be caught; whatever the shell writes meanwhile is painted over,
# and the modes it sets are the program's again once it continues.
program_modes=$(stty -g < "$(pane_flag pane_tty)")
kill -STOP "$pid"
wait_file "$WORK/stopped"
printf '\033[H\033[2Jscribbled over while stopped\n' > "$(pane_flag pane_tty)"
stty "$(cat "$WORK/stty.before")" < "$(pane_flag pane_tty)"  # the shell's own modes
wait_still 'scribbled'
: > "$WORK/resume"
wait_still '< Enter >'
expect_eq "the whole screen after SIGSTOP" "$moved" "$(screen_state)"
expect_eq "the program's modes after SIGSTOP" "$program_modes" "$(stty -g < "$(pane_flag pane_tty)")"
keys Left
wait_for "10:0/2 34:0/7 36:7/7" menu_runs  # Left moves, not echoed, after SIGSTOP
keys Right
wait_for "10:0/7 10:0/2 24:0/7 36:7/7" menu_runs

keys Right Right Enter
expect_eq "exit status" 0 "$(wait_exit)"
expect_given_back
pass "stop and continue"
