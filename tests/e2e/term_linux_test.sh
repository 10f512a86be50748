#!/bin/bash
# TERM=linux: eight colours, so a bright foreground is bold on its dark colour,
# and no second screen, so the screen is cleared at the end instead.
source "$(dirname "$0")/lib.sh" "$1"

start_pane linux
wait_still '< Enter >'
expect_eq "menu row" "  Данные    Запуск    О программе    Выход  $(repeat █ 36)" "$(row 1)"
expect_eq "shade row" "$(repeat ░ 80)" "$(row 2)"
expect_eq "status line" " Выберите пункт меню и нажмите < Enter >" "$(row 25 | sed 's/ *$//')"
runs=$(colour_runs)
expect_eq "menu colours" "10:0/2 34:0/7 36:7/7" "$(sed -n 1p <<<"$runs")"
expect_eq "shade colours" "80:4/7" "$(sed -n 12p <<<"$runs")"
expect_eq "status colours" "31:1/7 9:4/7" "$(sed -n 25p <<<"$runs")"
expect_eq "no second screen" 0 "$(pane_flag alternate_on)"

keys Enter
wait_still 'Vvedite pervoe chislo:'
# Yellow (bright brown) on white (light gray as a background): bold brown on gray.
prompt=$(visible_screen | sed -n 10p | cut -d' ' -f22-23)
expect_eq "the prompt's first letters" "Vb3/7 vb3/7" "$prompt"
if capture -e | grep -q $'\e\\[9[0-7]m'; then fail "a bright colour sent to an 8-colour terminal"; fi
to_encryption
keys a
wait_still '^ +4 *$'
expect_eq "the cipher number in bold brown" "4b3/7" "$(visible_screen | sed -n 11p | cut -d' ' -f22)"
leave_dialog_and_exit
expect_eq "exit status" 0 "$(wait_exit)"
wait_modes_noted
expect_eq "terminal modes (stty -g)" "$(cat "$WORK/stty.before")" "$(cat "$WORK/stty.after")"
expect_eq "cursor visible" 1 "$(pane_flag cursor_flag)"
expect_eq "the screen cleared" "" "$(capture | tr -d ' \n')"
expect_none_left
pass "TERM=linux"
