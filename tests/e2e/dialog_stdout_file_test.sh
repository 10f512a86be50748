#!/bin/bash
# Standard output sent to a file: the dialog's texts go there, none on the screen, and
# the file, block-buffered, is written whole at the normal end.
source "$(dirname "$0")/lib.sh" "$@"
source "$(dirname "$0")/dialog_lib.sh"

out="$WORK/out.txt"
start_pane_redirected "> '$out'"
open_dialog
type_numbers 4 9
wait_gone 'vtoroe'
for r in 1 2 3 4 5 6 7; do expect_eq "box row $r without the notice" "" "$(box_row "$r")"; done
expect_dialog_frame

keys q
wait_still 'Vvedite pervoe chislo:'
type_numbers 3 11
wait_gone 'vtoroe'
for r in 1 2 3 4 5 6 7; do expect_eq "box row $r without the key line" "" "$(box_row "$r")"; done

keys x
# The cipher numbers are the console's own writing and stay on the screen.
keys A a
wait_still '32 4'
expect_eq "cipher numbers on the screen" "  32 4" "$(box_row 3)"
expect_eq "no prompt on the screen" "" "$(box_row 2)"
keys Escape
wait_still 'Нажмите < Enter >'
# Fewer than 512 bytes so far: all of it still in the buffer.
expect_eq "file before the end" 0 "$(stat -c %s "$out")"
if capture | grep -Eq 'n=|Odno|Dla|Nagmite|Vvodite'; then fail "a text of standard output on the screen"; fi
keys z
wait_still 'Выберите пункт меню'

exit_from_menu 0
expect_eq "the file at the end" \
  "Odno ili oba chisla ne prostueDla prodolgeniya -Nagmite lubyy klavishy...n=33, d=3, e=7Vvodite vash text dla shifrovaniya:" \
  "$(cat "$out")"
expect_eq "no line feed in the file" 0 "$(tr -cd '\n' < "$out" | wc -c)"
pass "standard output to a file"
