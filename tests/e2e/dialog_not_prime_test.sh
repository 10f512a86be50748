#!/bin/bash
# A pair that is not prime gets its notice and one key, then both numbers are asked
# again; 3 and 11 then give the key, the cipher numbers worked out by hand, and
# enough of them to scroll the box.
source "$(dirname "$0")/lib.sh" "$@"
source "$(dirname "$0")/dialog_lib.sh"

start_pane xterm-256color
open_dialog
type_numbers 4 9
wait_still 'Nagmite lubyy klavishy'
expect_eq "box row 2 cleared" "" "$(box_row 2)"
expect_eq "notice, first line" "  Odno ili oba chisla ne prostue" "$(box_row 3)"
expect_eq "notice, second line" "  Dla prodolgeniya -" "$(box_row 4)"
expect_eq "notice, third line" "  Nagmite lubyy klavishy..." "$(box_row 5)"
expect_eq "notice yellow on light gray" 11/7 "$(colour_at 11 22)"
expect_dialog_frame

keys q
wait_still 'Vvedite pervoe chislo:'
expect_eq "the first number asked again" "  Vvedite pervoe chislo:" "$(box_row 2)"
expect_eq "notice gone" "" "$(box_row 3)$(box_row 4)$(box_row 5)"
type_numbers 3 11
wait_still 'n=33'
expect_eq "key line" "  n=33, d=3, e=7" "$(box_row 2)"

keys x
wait_still 'Vvodite vash text'
# A 32, a 4, 0 27, Enter 7; Left is its 0 prefix (0) and then 75 (15).
keys A a 0 Enter Left
wait_still '32 4 27 7 0 15'
expect_eq "cipher numbers" "  32 4 27 7 0 15" "$(box_row 3)"

# Enough keys to fill the box and move it up by one row, the prompt with it.
more=$(repeat Aa0 25)
keys -l "$more"
written="32 4 27 7 0 15 $(repeat '32 4 27 ' 25)"
expected=$(box_after_writing "$written")
expect_eq "the model scrolls once" "  Vvodite vash text dla shifrovaniya:" "$(sed -n 1p <<<"$expected")"
wait_still "$(sed -n 7p <<<"$expected")\$"
for r in 1 2 3 4 5 6 7; do
  expect_eq "box row $r after the scroll" "$(sed -n "${r}p" <<<"$expected")" "$(box_row "$r")"
done

keys Escape
expect_backdrop_then_menu
exit_from_menu 0
pass "not-prime pair, then 3 and 11"
