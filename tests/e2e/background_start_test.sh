#!/bin/bash
# Started as a background job, the program paints nothing until it is brought to
# the foreground: it stops as a background job does when it touches the terminal,
# or, where that stop is ignored too, waits without spinning for the shell's fg.
source "$(dirname "$0")/lib.sh" "$@"

# The wrapper starts the program in the background (its pid in $WORK/bgpid) and,
# once $WORK/go appears, gives it the terminal and continues it, as a shell's fg
# does. The shell may hand its own dispositions of SIGTTIN and SIGTTOU on, so perl
# sets them as the case wants.
start_in_background() {  # TTOU, or TTOU TTIN: the ones the program starts with ignored
  local ignore="" sig
  for sig in TTIN TTOU; do
    if [[ " $1 " == *" $sig "* ]]; then ignore+="\$SIG{$sig} = q(IGNORE); "; else ignore+="\$SIG{$sig} = q(DEFAULT); "; fi
  done
  new_server
  rm -f "$WORK/go" "$WORK/bgpid"
  cat > "$WORK/to_foreground.pl" <<'PERL'
use POSIX;
$SIG{TTOU} = 'IGNORE';
POSIX::tcsetpgrp(0, $ARGV[0]) or die "tcsetpgrp: $!";
kill 'CONT', -$ARGV[0];
PERL
  start_pane_wrapped "set -m; perl -e '$ignore exec @ARGV' \"\$VEMO_REAL\" & pid=\$!; echo \$pid > '$WORK/bgpid'
while [ ! -f '$WORK/go' ]; do sleep 0.02; done
perl '$WORK/to_foreground.pl' \$pid; wait \$pid" xterm-256color
  wait_file "$WORK/bgpid"
}

expect_nothing_painted() {
  expect_eq "the shell's screen" "marker-before-start" "$(row 1)"
  expect_eq "no alternate screen" 0 "$(pane_flag alternate_on)"
}

bring_to_foreground_and_exit() {
  : > "$WORK/go"
  wait_still '< Enter >'
  expect_eq "the menu once in the foreground" "  Данные    Запуск    О программе    Выход  $(repeat █ 36)" "$(row 1)"
  keys Left Enter
  expect_eq "exit status" 0 "$(wait_exit)"
  expect_given_back
}

start_in_background TTOU
pid=$(cat "$WORK/bgpid")
deadline=$((SECONDS + 10))
until [ "$(ps -o stat= -p "$pid" | cut -c1)" = T ]; do
  [ "$SECONDS" -lt "$deadline" ] || fail "the background program did not stop"
  sleep 0.02
done
expect_nothing_painted
bring_to_foreground_and_exit
pass "stopped in the background, SIGTTOU ignored"

start_in_background "TTOU TTIN"
pid=$(cat "$WORK/bgpid")
# Three looks, a while apart: asleep each time, and nothing on the screen.
for look in 1 2 3; do
  deadline=$((SECONDS + 10))
  until [[ $(cat "/proc/$pid/wchan" 2>/dev/null) == *poll* ]]; do
    [ "$SECONDS" -lt "$deadline" ] || fail "the background program is not asleep"
    sleep 0.02
  done
  expect_nothing_painted
  sleep 0.3
done
cpu=$(awk '{ print $14 + $15 }' "/proc/$pid/stat")
[ "$cpu" -lt 20 ] || fail "waiting in the background took $cpu ticks of processor time"
bring_to_foreground_and_exit
pass "waiting in the background, SIGTTOU and SIGTTIN ignored"
