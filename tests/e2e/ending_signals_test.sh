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
  expect_terminal_given_back
  pass "SIG$sig"
done

# The terminal itself gone: the program must not outlive it.
tm kill-server >/dev/null 2>&1 || true
rm -f "$WORK/status"
start_pane xterm-256color
wait_still '< Enter >'
pid=$(program_pid)
tm kill-server
deadline=$((SECONDS + 10))
while kill -0 "$pid" 2>/dev/null; do
  [ "$SECONDS" -lt "$deadline" ] || fail "the program outlived its terminal"
  sleep 0.02
done
pass "terminal gone"
