#!/bin/bash
# The first screen in a real terminal: its text and colours as the pane holds them.
source "$(dirname "$0")/lib.sh" "$1"

start_pane xterm-256color
wait_still '< Enter >'

expect_eq "menu row" "  Данные    Запуск    О программе    Выход  $(repeat █ 36)" "$(row 1)"
shade=$(repeat ░ 80)
for r in $(seq 2 24); do expect_eq "row $r" "$shade" "$(row "$r")"; done
expect_eq "status line" " Выберите пункт меню и нажмите < Enter >" "$(row 25 | sed 's/ *$//')"

# ANSI numbers: 0 black, 1 red, 2 green, 4 blue, 7 light gray.
runs=$(colour_runs)
expect_eq "menu colours: black on green, black on gray, gray blocks" \
  "10:0/2 34:0/7 36:7/7" "$(sed -n 1p <<<"$runs")"
for r in $(seq 2 24); do expect_eq "shade colours row $r" "80:4/7" "$(sed -n "${r}p" <<<"$runs")"; done
expect_eq "status colours: red text, blue key name" "31:1/7 9:4/7" "$(sed -n 25p <<<"$runs")"

expect_eq "cursor hidden" 0 "$(pane_flag cursor_flag)"
expect_eq "on the alternate screen" 1 "$(pane_flag alternate_on)"

# Right moves the highlight, and only it.
keys Right
wait_still
runs=$(colour_runs)
expect_eq "menu colours after Right" "10:0/7 10:0/2 24:0/7 36:7/7" "$(sed -n 1p <<<"$runs")"
expect_eq "shade untouched" "80:4/7" "$(sed -n 12p <<<"$runs")"

keys Right Right Enter
expect_eq "exit status" 0 "$(wait_exit)"
pass "first screen"
