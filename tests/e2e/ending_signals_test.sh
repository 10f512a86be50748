#!/bin/bash
# Each signal that ends the program by default still ends it by that signal, with
# the terminal given back first.
source "$(dirname "$0")/lib.sh" "$1"

for case in TERM:143 HUP:129 INT:130 QUIT:131 PIPE:141 USR1:138 ALRM:142 XFSZ:153; do
  sig=${case%%:*} expected=${case#*:}
  new_server
  start_pane xterm-256color
  wait_still '< Enter >'
  kill -"$sig" "$(program_pid)"
  expect_eq "SIG$sig: exit status" "$expected" "$(wait_exit)"
  expect_given_back
  pass "SIG$sig"
done
