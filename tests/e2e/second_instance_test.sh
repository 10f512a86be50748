#!/bin/bash
# One instance per terminal. A second one started on a terminal that the first
# holds, running or stopped, says so and ends with status 1, the modes untouched;
# the first runs on and leaves the user's modes. On two terminals both run.
source "$(dirname "$0")/lib.sh" "$@"
source "$(dirname "$0")/two_instances.sh"

# The first instance runs in the job's group, as `vemolarinta &` from a script
# starts it; the second starts once $WORK/go2 appears, and its status and
# message are noted. The job's status is the first one's.
start_two() {
  new_server
  rm -f "$WORK/go2" "$WORK/second.status"
  start_pane_wrapped "\"\$VEMO_REAL\" 2> '$WORK/first.err' & first=\$!; echo \$first > '$WORK/first.pid'
while [ ! -f '$WORK/go2' ]; do sleep 0.02; done
stty -g > '$WORK/stty.second.before'
\"\$VEMO_REAL\" 2> '$WORK/second.err'; echo \$? > '$WORK/second.part'
stty -g > '$WORK/stty.second.after'; mv '$WORK/second.part' '$WORK/second.status'
wait \$first" xterm-256color
  wait_still '< Enter >'
}


start_two
first=$(cat "$WORK/first.pid")
before=$(screen_state)
second_says "the terminal is in use by vemolarinta, process $first"
expect_eq "the first undisturbed" "$before" "$(screen_state)"
keys Right
wait_still '   Запуск   '
keys Left
wait_still
exit_first_instance
pass "a second instance while the first runs"

start_two
first=$(cat "$WORK/first.pid")
kill -TSTP "$first"
wait_for T eval 'ps -o stat= -p "$first" | cut -c1'
expect_eq "modes while the first is stopped" "$(cat "$WORK/stty.before")" "$(stty -g < "$(pane_flag pane_tty)")"
second_says "the terminal is in use by vemolarinta, process $first, which is stopped; bring it back with fg \\(or kill -CONT $first\\)"
kill -CONT "$first"
wait_still '< Enter >'
exit_first_instance
pass "a second instance while the first is stopped"

# Two terminals: a tmux server of its own gives the second a pty of its own.
other() { tmux -L "$SOCKET-other" -f /dev/null "$@"; }
trap 'other kill-server >/dev/null 2>&1 || true; cleanup' EXIT
new_server
start_pane xterm-256color
wait_still '< Enter >'
other new-session -d -s other -x 80 -y 25 \
  "env TERM=xterm-256color '$PROG' 2> '$WORK/other.err'; echo \$? > '$WORK/other.status'; sleep 600"
deadline=$((SECONDS + 10))
until other capture-pane -p -t other | grep -q '< Enter >'; do
  [ "$SECONDS" -lt "$deadline" ] || fail "the instance on the second terminal did not start: $(cat "$WORK/other.err")"
  sleep 0.02
done
other send-keys -t other Left Enter
wait_file "$WORK/other.status"
expect_eq "the other's status" 0 "$(cat "$WORK/other.status")"
keys Left Enter
expect_eq "exit status" 0 "$(wait_exit)"
expect_given_back
pass "instances on two terminals both run"
