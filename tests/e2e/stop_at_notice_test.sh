#!/bin/bash
# Stopped while the too-small notice stands: continued, the notice again, then
# the whole screen once the terminal fits.
source "$(dirname "$0")/lib.sh" "$@"

start_pane xterm-256color
wait_still '< Enter >'
before=$(screen_state)
shrink_to_notice
stop_program
: > "$WORK/resume"
wait_flag alternate_on 1
wait_still 'Need 80x25, now 60x20'
expect_eq "the notice after the stop" "$(notice_text 60x20)" "$(pane_words)"
tm resize-window -t e2e -x 80 -y 25
wait_still '< Enter >'
expect_eq "the whole screen once it fits" "$before" "$(screen_state)"
keys Right
wait_for "10:0/7 10:0/2 24:0/7 36:7/7" menu_runs  # keys work
keys Right Right Enter
expect_eq "exit status" 0 "$(wait_exit)"
expect_given_back
expect_none_left
pass "stopped at the notice"
