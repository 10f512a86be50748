#!/bin/bash
# A lone Esc waits for the rest of a sequence from when it came, not from the last
# wake-up: a SIGWINCH every 10 ms does not hold it back.
source "$(dirname "$0")/lib.sh" "$@"

now_ms() { date +%s%3N; }

start_pane xterm-256color
wait_still '< Enter >'
keys Right Right Enter
wait_still 'Vemolarinta'
pid=$(program_pid)
( while kill -WINCH "$pid" 2>/dev/null; do sleep 0.01; done ) &
storm=$!
trap 'kill "$storm" 2>/dev/null || true; cleanup' EXIT
sent=$(now_ms)
keys Escape
while capture | grep -q Vemolarinta; do
  [ $(($(now_ms) - sent)) -lt 5000 ] || fail "Esc was not taken within 5 s of SIGWINCH every 10 ms"
  sleep 0.005
done
took=$(($(now_ms) - sent))
kill "$storm"
[ "$took" -lt 100 ] || fail "Esc was taken after $took ms"
keys y
wait_still '< Enter >'
keys Right Enter
expect_eq "exit status" 0 "$(wait_exit)"
expect_given_back
pass "Esc in a storm of resizes taken in $took ms"
