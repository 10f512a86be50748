#!/bin/bash
# A terminal too small for the screen shows a notice instead and drops the keys
# typed meanwhile; back at 80x25 the screen returns as it was.
source "$(dirname "$0")/lib.sh" "$@"

start_pane xterm-256color
wait_still '< Enter >'
before=$(screen_state)

shrink_to_notice

tm resize-window -t e2e -x 80 -y 25
wait_still '< Enter >'
expect_eq "the same screen after the resize" "$before" "$(screen_state)"

# Larger is fine: the screen in the middle, black all around it as a VGA
# monitor's border (tmux leaves erased cells at a row's end out of a capture).
tm resize-window -t e2e -x 100 -y 30
border=$(repeat ' ' 10)
# The old picture is still too: wait for the new one.
wait_still "^$border  Данные"
expect_eq "menu row in the middle" "$border  Данные    Запуск    О программе    Выход  $(repeat █ 36)" "$(row 3)"
expect_eq "status line on row 27" "$border Выберите пункт меню и нажмите < Enter >" "$(row 27 | sed 's/ *$//')"
expect_eq "nothing above or below" "" "$(capture | sed -n '1,2p;28,30p' | tr -d ' \n')"
expect_eq "black left of every row" "10:0" "$(colour_runs bg | sed -n '3,27p' | cut -d' ' -f1 | sort -u)"
tm resize-window -t e2e -x 80 -y 25
# tmux keeps the old picture's lower rows, status line and all, until the
# program draws anew: wait for the menu row at the top, where only the new one has it.
wait_still '^  Данные'
expect_eq "at 80x25 again, the same screen" "$before" "$(screen_state)"

# Keys typed while the notice stands are dropped: the exit item chosen blind is
# never chosen, not even once the screen fits again.
tm resize-window -t e2e -x 70 -y 25
wait_still 'Need 80x25, now 70x25'
keys Left Enter
wait_keys_taken
expect_eq "the notice stands" "$(notice_text 70x25)" "$(pane_words)"
tm resize-window -t e2e -x 80 -y 25
wait_still '< Enter >'
wait_keys_taken
[ ! -f "$WORK/status" ] || fail "the program took keys typed at the notice"
expect_eq "the same screen, nothing chosen" "$before" "$(screen_state)"
keys Left Enter
expect_eq "exit status" 0 "$(wait_exit)"
expect_given_back
pass "resize"
