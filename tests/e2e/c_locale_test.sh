#!/bin/bash
# Under the C locale the terminal is still spoken to in UTF-8: Cyrillic, blocks and
# shades reach the screen, never blanks.
source "$(dirname "$0")/lib.sh" "$1"

start_pane xterm-256color LC_ALL=C LANG=C
wait_still '< Enter >'
expect_eq "menu row" "  Данные    Запуск    О программе    Выход  $(repeat █ 36)" "$(row 1)"
expect_eq "shade row" "$(repeat ░ 80)" "$(row 2)"
expect_eq "status line" " Выберите пункт меню и нажмите < Enter >" "$(row 25 | sed 's/ *$//')"
keys Left Enter
expect_eq "exit status" 0 "$(wait_exit)"
pass "C locale"
