#!/bin/bash
# Right, Right, Enter opens the about box; two keys lead back to the menu.
source "$(dirname "$0")/lib.sh" "$@"

start_pane xterm-256color
wait_still '< Enter >'
keys Right Right Enter
wait_still 'Vemolarinta'

rule=$(repeat ─ 49)
expect_eq "box top" "             $rule" "$(row 11 | sed 's/ *$//')"
expect_eq "title" "              Название:            Vemolarinta" "$(row 12 | sed 's/ *$//')"
expect_eq "method" "              Метод реализации:    RSA" "$(row 13 | sed 's/ *$//')"
expect_eq "box bottom" "             $rule" "$(row 14 | sed 's/ *$//')"
expect_eq "above the box" "" "$(row 10 | sed 's/ *$//')"
# Blanks at a row's end kept, so the box's own show (tmux shows no colour for
# cells left erased, as around the box).
runs=$(capture() { tm capture-pane -p -N -t e2e "$@"; }; colour_runs bg)
# Magenta around the box, light gray inside.
expect_eq "backgrounds above the box" "" "$(sed -n 10p <<<"$runs")"
expect_eq "backgrounds of the box" "13:5 51:7" "$(sed -n 11p <<<"$runs")"
# The title row's blanks after "Vemolarinta" are erased, not written, and a capture
# shows no erased cell at a row's end; the benchmark's emulator checks those.
expect_eq "backgrounds of the title row" "13:5 33:7" "$(sed -n 12p <<<"$runs")"
expect_eq "rule red on gray" 1/7 "$(colour_at 11 14)"
expect_eq "label red on gray" 1/7 "$(colour_at 12 15)"
expect_eq "title blue on gray" 4/7 "$(colour_at 12 36)"
expect_eq "method blue on gray" 4/7 "$(colour_at 13 36)"

keys x
wait_for "" pane_squeezed  # cleared after the first key
keys y
wait_still '< Enter >'
# The menu reopens on the item chosen last.
expect_eq "menu colours" "20:0/7 15:0/2 9:0/7 36:7/7" "$(colour_runs | sed -n 1p)"

keys Right Enter
expect_eq "exit status" 0 "$(wait_exit)"
pass "about box"
