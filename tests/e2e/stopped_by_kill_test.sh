#!/bin/bash
# SIGTTIN and SIGTTOU sent by kill stop the program as SIGTSTP does: the user's
# screen, modes and cursor back while stopped, the whole picture again after.
source "$(dirname "$0")/lib.sh" "$@"

for sig in TTIN TTOU; do
  new_server
  # The pane's script ignores both, as a shell script with job control does; an
  # interactive shell's job has them at their default, as here.
  start_pane_wrapped "exec perl -e '\$SIG{TTIN} = \$SIG{TTOU} = \"DEFAULT\"; exec @ARGV' \"\$VEMO_REAL\"" xterm-256color
  wait_still '< Enter >'
  before=$(screen_state)
  stop_program "$sig"
  expect_eq "the user's screen while stopped by SIG$sig" "marker-before-start" "$(row 1)"
  : > "$WORK/resume"
  wait_flag alternate_on 1
  wait_still '< Enter >'
  expect_eq "the whole screen again after SIG$sig" "$before" "$(screen_state)"
  keys Left Enter
  expect_eq "exit status after SIG$sig" 0 "$(wait_exit)"
  expect_given_back
  pass "SIG$sig sent by kill"
done

# Continued in the background after a stop, the program touches the terminal and
# the system stops it with its own SIGTTIN: that one keeps its default action, so
# the program stops again (not a loop of caught signals and restarted calls) and
# goes on once brought to the foreground.
new_server
start_pane_wrapped "exec perl -e '\$SIG{TTIN} = \$SIG{TTOU} = \"DEFAULT\"; exec @ARGV' \"\$VEMO_REAL\"" xterm-256color
wait_still '< Enter >'
before=$(screen_state)
pid=$(program_pid)
kill -STOP "$pid"
wait_file "$WORK/stopped"
# SIGSTOP cannot be caught: the shell puts its own modes back, as a user's would.
stty "$(cat "$WORK/stty.before")" < "$(pane_flag pane_tty)"
kill -CONT "$pid"
deadline=$((SECONDS + 10))
until [ "$(ps -o stat= -p "$pid" | cut -c1)" = T ] && [ "$(awk '{ print $3 }' "/proc/$pid/stat")" = T ] &&
  grep -q "^SigPnd:.*0$" "/proc/$pid/status"; do
  [ "$SECONDS" -lt "$deadline" ] || fail "the program continued in the background did not stop"
  sleep 0.02
done
cpu=$(awk '{ print $14 + $15 }' "/proc/$pid/stat")
[ "$cpu" -lt 50 ] || fail "continued in the background, the program took $cpu ticks of processor time"
printf '\033[H\033[2Jscribbled over while stopped\n' > "$(pane_flag pane_tty)"
wait_still 'scribbled'
: > "$WORK/resume"
wait_still '< Enter >'
expect_eq "the whole screen once in the foreground" "$before" "$(screen_state)"
keys Left Enter
expect_eq "exit status after the background" 0 "$(wait_exit)"
expect_given_back
pass "the system's own SIGTTIN in the background"
