#!/bin/bash
# Ctrl-C at a wait that it ends does what the terminal's own interrupt does: the
# whole foreground job gets SIGINT, and each process's disposition decides. Where
# the program found SIGINT ignored it goes on; a stop it found ignored stays so.
source "$(dirname "$0")/lib.sh" "$@"

now_ms() { date +%s%3N; }

# The job is a pipeline: the program and a sleep that feeds it nothing.
job_pipeline() {
  new_server
  start_pane_wrapped "{ echo \$BASHPID > '$WORK/sleeper'; exec sleep 1000; } | \"\$VEMO_REAL\"" xterm-256color
  open_dialog
  sleeper=$(cat "$WORK/sleeper")
  sent=$(now_ms)
  keys C-c
  wait_file "$WORK/status"
  took=$(($(now_ms) - sent))
  [ "$took" -lt 1000 ] || fail "the job ended $took ms after Ctrl-C"
  expect_eq "the job's status (128 + SIGINT)" 130 "$(cat "$WORK/status")"
  if process_runs "$sleeper"; then fail "the sleep in the job is still running"; fi
  expect_given_back
  pass "sleep 1000 | vemolarinta: Ctrl-C ends the job in $took ms"
}

# SIGINT ignored from the start: Ctrl-C at a prompt drops the line typed so far,
# and the dialog goes on to its end. The keys after it come in the same write, as
# a busy machine hands them over: they are kept.
job_int_ignored() {
  new_server
  start_pane_wrapped "trap '' INT; exec \"\$VEMO_REAL\"" xterm-256color
  open_dialog
  keys -l 77
  keys C-c 3 Enter
  wait_still 'Vvedite vtoroe chislo:'
  keys -l 11
  keys Enter
  wait_still 'n=33, d=3, e=7'
  expect_eq "still running" 1 "$(process_runs "$(program_pid)" && echo 1)"
  keys Space
  wait_still 'Vvodite vash text dla shifrovaniya:'
  leave_dialog_and_exit
  expect_eq "exit status" 0 "$(wait_exit)"
  expect_given_back
  pass "SIGINT ignored at the start: Ctrl-C drops the line, Exit ends with 0"
}

# SIGTSTP ignored from the start: a TSTP does not stop the program.
job_tstp_ignored() {
  new_server
  start_pane_wrapped "trap '' TSTP; exec \"\$VEMO_REAL\"" xterm-256color
  wait_still '< Enter >'
  kill -TSTP "$(program_pid)"
  keys Right
  wait_still '   Запуск   '
  [[ $(colour_runs | sed -n 1p) == "10:0/7 10:0/2 24:0/7 36:7/7" ]] || fail "Right was not taken after the TSTP"
  expect_eq "not stopped" S "$(ps -o stat= -p "$(program_pid)" | cut -c1)"
  [ ! -f "$WORK/stopped" ] || fail "the shell saw the program stop"
  keys Right Right Enter
  expect_eq "exit status" 0 "$(wait_exit)"
  expect_given_back
  pass "SIGTSTP ignored at the start stays ignored"
}

# variants: pipeline int-ignored tstp-ignored
for variant in $(test_variants); do
  "job_${variant//-/_}"
done
