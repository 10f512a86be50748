#!/bin/bash
# Started in the background of an orphaned process group, as `(exec vemolarinta &)`
# from an interactive shell does, the program can never have the terminal and
# the system does not stop it: it says so and ends, without spinning meanwhile.
source "$(dirname "$0")/lib.sh" "$@"

# A job of its own in a subshell that then ends: its group is orphaned. perl
# waits for the program and notes its status and processor time (in ms). The
# program starts with SIGTTIN and SIGTTOU at their defaults, or ignored.
for disposition in DEFAULT IGNORE; do
new_server
rm -f "$WORK/orphan.pid" "$WORK/orphan.result"
start_pane_wrapped "( set -m; perl -e '
  my \$pid = fork; if (!\$pid) { \$SIG{TTIN} = \$SIG{TTOU} = q($disposition); exec @ARGV; die; }
  open(my \$p, \">\", \"$WORK/orphan.pid\"); print \$p \$pid; close \$p;
  waitpid(\$pid, 0); my \$status = \$? >> 8; my @t = times;
  open(my \$r, \">\", \"$WORK/orphan.part\"); printf \$r \"%d %d\\n\", \$status, (\$t[2] + \$t[3]) * 1000;
  close \$r; rename(\"$WORK/orphan.part\", \"$WORK/orphan.result\")' \"\$VEMO_REAL\" 2> '$WORK/orphan.err' & )
while [ ! -f '$WORK/orphan.result' ]; do sleep 0.02; done" xterm-256color
trap 'kill -9 "$(cat "$WORK/orphan.pid" 2>/dev/null)" 2>/dev/null || true; cleanup' EXIT
wait_file "$WORK/orphan.pid"
started=$(date +%s%3N)
deadline=$((SECONDS + 5))
until [ -f "$WORK/orphan.result" ]; do
  [ "$SECONDS" -lt "$deadline" ] || fail "the orphaned program did not end within 5 s"
  sleep 0.01
done
took=$(($(date +%s%3N) - started))
read -r status cpu < "$WORK/orphan.result"
expect_eq "exit status" 1 "$status"
[ "$took" -lt 1000 ] || fail "it took $took ms to end"
[ "$cpu" -lt 50 ] || fail "it used $cpu ms of processor"
grep -q "background of a process group that no shell will bring to the foreground" "$WORK/orphan.err" ||
  fail "the message: [$(cat "$WORK/orphan.err")]"
expect_eq "exit status of the shell around it" 0 "$(wait_exit)"
expect_eq "terminal modes (stty -g)" "$(cat "$WORK/stty.before")" "$(cat "$WORK/stty.after")"
expect_eq "nothing painted" "marker-before-start" "$(row 1)"
pass "orphaned, SIGTTIN $disposition: ended in $took ms with status 1, $cpu ms of processor"
done
