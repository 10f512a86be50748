#!/bin/bash
# TERM=linux: eight colours, so a bright foreground is bold on its dark colour.
source "$(dirname "$0")/lib.sh" "$@"

start_pane linux
open_dialog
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
expect_none_left
pass "TERM=linux"
