#!/bin/bash
# A terminal that takes no output (as after XOFF, or a stalled link): an ending
# signal still ends the program within a short bound, with the modes given back,
# also when a second signal comes during the restore. (The strings that leave the
# program's screen cannot reach such a terminal in time.)
source "$(dirname "$0")/lib.sh" "$@"

flow() {  # TCOOFF or TCOON, on the pane's terminal from the program's side
  perl -MPOSIX -e 'open(my $t, "+<", $ARGV[0]) or die "$ARGV[0]: $!";
                   POSIX::tcflow(fileno($t), eval "POSIX::$ARGV[1]") or die "tcflow: $!"' \
    "$(pane_flag pane_tty)" "$1"
}

# Polls until the program sits in a write that does not return (syscall 1).
wait_blocked_in_write() {
  local deadline=$((SECONDS + 10))
  until [ "$(cut -d' ' -f1 "/proc/$(program_pid)/syscall" 2>/dev/null)" = 1 ]; do
    [ "$SECONDS" -lt "$deadline" ] || fail "the program never blocked writing to the stopped terminal"
    sleep 0.02
  done
}

# Each variant names the signals sent, and the exit statuses allowed; two
# signals sent at once may be taken in either order.
# variants: term hup term-int
for variant in $(test_variants); do
  case $variant in
    term) signals=TERM expected=143 ;;
    hup) signals=HUP expected=129 ;;
    term-int) signals="TERM INT" expected="143 130" ;;
    *) fail "no such variant: $variant" ;;
  esac
  new_server
  start_pane xterm-256color
  wait_still '< Enter >'
  pid=$(program_pid)
  flow TCOOFF
  keys Right
  wait_blocked_in_write
  sent=$(date +%s%N)
  for sig in $signals; do kill -"$sig" "$pid"; done
  deadline=$((SECONDS + 10))
  while process_runs "$pid"; do
    [ "$SECONDS" -lt "$deadline" ] || fail "SIG$signals: still running 10 s later"
    sleep 0.01
  done
  took=$((($(date +%s%N) - sent) / 1000000))
  [ "$took" -lt 3000 ] || fail "SIG$signals: took $took ms to end"
  # Read before the terminal takes output again: the modes need none.
  expect_eq "SIG$signals: modes while still stopped" "$(cat "$WORK/stty.before")" \
    "$(stty -g < "$(pane_flag pane_tty)")"
  flow TCOON
  status=$(wait_exit)
  [[ " $expected " == *" $status "* ]] || fail "SIG$signals: exit status $status, not $expected"
  # The screen strings could not be sent in time; the modes were.
  wait_modes_noted
  expect_eq "SIG$signals: modes after the end" "$(cat "$WORK/stty.before")" "$(cat "$WORK/stty.after")"
  pass "SIG${signals// /, then SIG} on a stopped terminal, ended in $took ms"
done
