#!/bin/bash
# A whole data dialog typed at the terminal: the box, two primes, the key line, the
# cipher numbers of typed keys, Esc, and the run item's page reachable afterwards.
source "$(dirname "$0")/lib.sh" "$@"
source "$(dirname "$0")/dialog_lib.sh"

start_pane xterm-256color
wait_still '< Enter >'

# Before any dialog the run item has only its notice, and one key leads back.
keys Right Enter
wait_still 'Отсутствуют'
expect_eq "missing-data notice" "$(repeat ' ' 19)Отсутствуют данные для решения задачи ..." \
  "$(row 12 | sed 's/ *$//')"
keys x
wait_still 'Выберите пункт меню'

keys Left Enter
wait_still 'Vvedite pervoe chislo:'
expect_dialog_frame
expect_eq "first prompt" "  Vvedite pervoe chislo:" "$(box_row 2)"
expect_eq "first prompt yellow on light gray" 11/7 "$(colour_at 10 22)"
expect_eq "cursor shown" 1 "$(pane_flag cursor_flag)"
expect_eq "cursor at the box's column 3, row 3" "21,10" "$(pane_flag cursor_x),$(pane_flag cursor_y)"

keys 1 1
wait_still '^ {21}11$'
expect_eq "the number's echo" "  11" "$(box_row 3)"
expect_eq "echo yellow on light gray" 11/7 "$(colour_at 11 23)"
keys Enter
wait_still 'Vvedite vtoroe chislo:'
expect_eq "second prompt" "  Vvedite vtoroe chislo:" "$(box_row 2)"
expect_eq "first answer cleared" "" "$(box_row 3)"
keys 1 3 Enter

wait_still 'n=143'
expect_eq "key line at screen column 22, row 10" "$(repeat ' ' 21)n=143, d=7, e=103" "$(row 10)"
expect_eq "key line yellow on light gray" 11/7 "$(colour_at 10 22)"
for r in 1 3 4 5 6 7; do expect_eq "box row $r beside the key line" "" "$(box_row "$r")"; done
expect_dialog_frame

keys x
wait_still 'Vvodite vash text'
# The prompt is longer than the key line and covers it wholly.
expect_eq "encryption prompt over the key line" \
  "$(repeat ' ' 21)Vvodite vash text dla shifrovaniya:" "$(row 10)"
expect_eq "nothing under the prompt yet" "" "$(box_row 3)"
expect_eq "cursor under the prompt" "21,10" "$(pane_flag cursor_x),$(pane_flag cursor_y)"

text=$'Aa0\rHello, world!'
keys -l 'Aa0'
keys Enter
keys -l 'Hello, world!'
numbers=$(cipher_text 103 143 "$text")
[ "${#numbers}" -gt 37 ] && [ "${#numbers}" -le 76 ] || fail "pick a text whose numbers fill two box rows"
# From the box's column 3 of row 3 to its right edge, then on from its column 1.
first=${numbers:0:37} second=${numbers:37}
wait_still "${second% }"
expect_eq "cipher numbers, first row" "$(repeat ' ' 21)$first" "$(row 11)"
expect_eq "cipher numbers, wrapped row" "$(repeat ' ' 19)${second% }" "$(row 12 | sed 's/ *$//')"
expect_eq "numbers yellow on light gray" 11/7 "$(colour_at 11 22)"
expect_eq "prompt stays" "  Vvodite vash text dla shifrovaniya:" "$(box_row 2)"
expect_eq "no third row of numbers" "" "$(box_row 5)"
expect_dialog_frame

keys Escape
expect_backdrop_then_menu
expect_eq "menu back on the data item" "10:0/2 34:0/7 36:7/7" "$(colour_runs | sed -n 1p)"

# Now the run item opens its page: the backdrop again, and two keys to the menu.
keys Right Enter
wait_still 'Нажмите < Enter >'
if capture | grep -q 'Отсутствуют'; then fail "the missing-data notice after a whole dialog"; fi
keys x
wait_keys_taken
expect_eq "the first key stays on the page" " Нажмите < Enter >" "$(row 25 | sed 's/ *$//')"
keys y
wait_still 'Выберите пункт меню'

exit_from_menu 1
pass "typed dialog"
