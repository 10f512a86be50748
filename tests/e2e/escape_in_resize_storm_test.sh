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
# Storm of 500 resizes: 5 s at the least, longer on a busy machine. Were the wait
# to start again at each, the Esc would not be taken before the storm ended.
( for ((i = 0; i < 500; i++)); do kill -WINCH "$pid" 2>/dev/null || exit; sleep 0.01; done ) &
storm=$!
trap 'kill "$storm" 2>/dev/null || true; cleanup' EXIT
sent=$(now_ms)
keys Escape
while capture | grep -q Vemolarinta; do
  kill -0 "$storm" 2>/dev/null || fail "Esc was not taken while a SIGWINCH came every 10 ms"
  # The Esc waits 50 ms for the rest of a sequence: 1 s is 20 times that.
  [ $(($(now_ms) - sent)) -lt 1000 ] || fail "Esc was not taken within 1 s of SIGWINCH every 10 ms"
  sleep 0.005
done
took=$(($(now_ms) - sent))
kill -0 "$storm" 2>/dev/null || fail "the storm of resizes ended before Esc was taken ($took ms)"
kill "$storm"
keys y
wait_still '< Enter >'
keys Right Enter
expect_eq "exit status" 0 "$(wait_exit)"
expect_given_back
pass "Esc in a storm of resizes taken in $took ms"
