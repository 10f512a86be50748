#!/bin/bash
# Both numbers piped in on standard input: the dialog goes straight to the key line
# with nothing typed; once the pipe has ended, a later dialog closes at its first read.
source "$(dirname "$0")/lib.sh" "$@"
source "$(dirname "$0")/dialog_lib.sh"

start_pane_redirected '< <(printf "3\n11\n")'
wait_still '< Enter >'
keys Enter
wait_still 'n=33'
expect_eq "key line with no key typed" "$(repeat ' ' 21)n=33, d=3, e=7" "$(row 10)"
expect_eq "piped numbers not echoed" "" "$(box_row 3)"
expect_dialog_frame

keys x
wait_still 'Vvodite vash text'
keys A Escape
expect_backdrop_then_menu

# The pipe is used up: the dialog opens, finds the end of its input and closes.
keys Enter
expect_backdrop_then_menu
# It left the data of the first dialog in place: the run item opens its page.
keys Right Enter
wait_still 'Нажмите < Enter >'
if capture | grep -q 'Отсутствуют'; then fail "the missing-data notice after a whole dialog"; fi
keys x y
wait_still 'Выберите пункт меню'

exit_from_menu 1
pass "numbers piped in"
