#!/bin/bash
# The console's line keys at the number prompts, typed at a terminal: Esc drops
# what was typed, marks it with "\" and goes on a line below at the column where
# the input began; the line entered before is a template, F1 giving one
# character of it (Right too) and F3 the rest. The numbers read are the ones
# the box shows.
source "$(dirname "$0")/lib.sh" "$@"
source "$(dirname "$0")/dialog_lib.sh"

# The cursor as the pane has it, 1-based: column,row.
cursor_at() { echo "$(($(pane_flag cursor_x) + 1)),$(($(pane_flag cursor_y) + 1))"; }

start_pane xterm-256color
open_dialog

# The first number: no line was entered before, so F3 gives nothing; 99,
# dropped, then 11.
keys F3
keys -l 99
wait_still '^ +99$'
keys Escape
wait_still '^ +99\\$'
expect_eq "the dropped line stays, marked" "  99\\" "$(box_row 3)"
expect_eq "the box row below is blank" "" "$(box_row 4)"
wait_for "22,12" cursor_at
keys -l 11
wait_still '^ +11$'
expect_eq "the new line stands below the dropped one" "  11" "$(box_row 4)"
keys Enter
wait_still 'Vvedite vtoroe chislo:'

# The second: 7, dropped; F1 gives the template's first character, F3 the rest
# of it, Right after a Backspace the one erased; Backspace and 3 make 13.
keys -l 7
wait_still '^ +7$'
keys Escape
wait_still '^ +7\\$'
wait_for "22,12" cursor_at
keys F1
wait_still '^ +1$'
expect_eq "F1: one character of the last line" "  1" "$(box_row 4)"
keys F3
wait_still '^ +11$'
expect_eq "F3: the rest of the last line" "  11" "$(box_row 4)"
keys F3
wait_still
expect_eq "F3 at the template's end adds nothing" "  11" "$(box_row 4)"
keys BSpace
wait_still '^ +1$'
keys Right
wait_still '^ +11$'
keys BSpace
wait_still '^ +1$'
keys -l 3
wait_still '^ +13$'
keys Enter

# 11 and 13 were read: their key line.
wait_still 'n=143, d=7, e=103'
keys Space
wait_still 'Vvodite vash text dla shifrovaniya:'
leave_dialog_and_exit
expect_eq "exit status" 0 "$(wait_exit)"
expect_given_back
pass "Esc, F1 and F3 at the number prompts"
