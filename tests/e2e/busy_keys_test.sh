#!/bin/bash
# Keys typed while the program cannot read them: Ctrl-C during the dialog's
# opening animation, with standard input a pipe, interrupts as at the prompt; an
# Enter typed before the program takes the terminal (cooked by the tty into LF)
# is Enter.
source "$(dirname "$0")/lib.sh" "$@"

# The program starts only once $WORK/go appears.
start_held() {  # redirection for the program
  new_server
  rm -f "$WORK/go"
  start_pane_wrapped "while [ ! -f '$WORK/go' ]; do sleep 0.02; done; exec \"\$VEMO_REAL\" $1" xterm-256color
}

mkfifo "$WORK/silent"
start_held "< '$WORK/silent'"
: > "$WORK/go"
exec 3>"$WORK/silent"
wait_still '< Enter >'
# One write: Ctrl-C comes while the box opens, before the prompt reads the pipe.
keys Enter C-c
expect_eq "Ctrl-C during the animation: exit status (128 + SIGINT)" 130 "$(wait_exit)"
expect_given_back
exec 3>&-
pass "Ctrl-C during the animation, standard input a pipe"

start_held ""
wait_still 'marker-before-start'
keys Enter
# The tty holds the cooked line (one byte, LF) before the program starts.
wait_for 1 queued_input
: > "$WORK/go"
wait_still 'Vvedite pervoe chislo:'
keys C-c
expect_eq "Enter typed before the start opened the dialog; Ctrl-C left it" 130 "$(wait_exit)"
expect_given_back
pass "Enter typed before the start"
