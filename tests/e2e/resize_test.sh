#!/bin/bash
# A terminal too small for the screen shows a notice instead and holds the keys;
# back at 80x25 the screen returns as it was and the held keys then act.
source "$(dirname "$0")/lib.sh" "$1"

start_pane xterm-256color
wait_still '< Enter >'
before=$(screen_state)

shrink_to_notice

tm resize-window -t e2e -x 80 -y 25
wait_still '< Enter >'
expect_eq "the same screen after the resize" "$before" "$(screen_state)"

# Larger is fine: the screen stays at the top-left corner.
tm resize-window -t e2e -x 100 -y 30
wait_still '< Enter >'
expect_eq "menu row at the top-left" "  Данные    Запуск    О программе    Выход  $(repeat █ 36)" "$(row 1)"
expect_eq "status line on row 25" " Выберите пункт меню и нажмите < Enter >" "$(row 25 | sed 's/ *$//')"
expect_eq "nothing below" "" "$(capture | sed -n '26,30p' | tr -d ' \n')"

# Keys typed while the notice stands wait for the screen: the exit item chosen
# blind does not end the program until it can be seen.
tm resize-window -t e2e -x 70 -y 25
wait_still 'Need 80x25, now 70x25'
keys Left Enter
wait_still
[ ! -f "$WORK/status" ] || fail "the program took keys while the notice stood"
expect_eq "the notice stands" "Need 80x25, now 70x25" "$(capture | sed '/^$/d; s/^ *//; s/ *$//')"
tm resize-window -t e2e -x 80 -y 25
expect_eq "the held keys act once the screen fits" 0 "$(wait_exit)"
expect_given_back
pass "resize"
