#!/bin/bash
# TERM=att4418, whose keypad Enter (kent) is "ESC [", the start of every answer:
# the answers tmux gives at the start are taken as answers, not as that Enter and
# typed text, and once they have come the keypad Enter works.
source "$(dirname "$0")/lib.sh" "$@"

start_pane att4418
wait_still '< Enter >'
wait_keys_taken
expect_eq "still the menu after the answers" "  Данные    Запуск    О программе    Выход  $(repeat █ 36)" "$(row 1)"
if capture | grep -q 'Vvedite'; then fail "the answers opened the data dialog"; fi
# The keypad Enter as att4418 sends it.
tm send-keys -t e2e -H 1b 5b
wait_still 'Vvedite pervoe chislo:'
expect_eq "nothing typed at the prompt" "                     Vvedite pervoe chislo:" "$(row 10)"
keys C-c
expect_eq "exit status (128 + SIGINT)" 130 "$(wait_exit)"
# att4418 has no second screen: the modes come back, and a cleared screen.
wait_modes_noted
expect_eq "terminal modes (stty -g)" "$(cat "$WORK/stty.before")" "$(cat "$WORK/stty.after")"
expect_eq "the screen cleared" "" "$(pane_squeezed)"
pass "answers before the description's keys, TERM=att4418"
