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
