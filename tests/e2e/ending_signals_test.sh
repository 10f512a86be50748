#!/bin/bash
# Each signal that ends the program by default still ends it by that signal, with
# the terminal given back first.
source "$(dirname "$0")/lib.sh" "$1"

for case in TERM:143 HUP:129 INT:130 QUIT:131; do
  sig=${case%%:*} expected=${case#*:}
  tm kill-server >/dev/null 2>&1 || true
  rm -f "$WORK/status" "$WORK/stty.after"
  start_pane xterm-256color
  wait_still '< Enter >'
  kill -"$sig" "$(program_pid)"
  expect_eq "SIG$sig: exit status" "$expected" "$(wait_exit)"
  expect_terminal_given_back
  pass "SIG$sig"
done
