#!/bin/bash
# Ctrl-C leaves from every wait that is not a key wait: the too-small notice, a
# silent pipe on standard input, an endless line being skipped. Each time the
# program ends as SIGINT ends it, with the terminal given back.
source "$(dirname "$0")/lib.sh" "$@"

# The program starts only once $WORK/go appears, so the pane can be sized first.
start_held() {  # redirection for the program
  new_server
  rm -f "$WORK/go"
  start_pane_wrapped "while [ ! -f '$WORK/go' ]; do sleep 0.02; done; exec \"\$VEMO_REAL\" $1" xterm-256color
}

expect_interrupted() {  # what
  expect_eq "$1: exit status (128 + SIGINT)" 130 "$(wait_exit)"
  expect_given_back
}

# Started in a window of 80x24, as many terminals open.
way_notice() {
  start_held ""
  tm resize-window -t e2e -x 80 -y 24
  : > "$WORK/go"
  wait_still 'Need 80x25, now 80x24'
  expect_eq "the notice says how to go on" "$(notice_text 80x24)" "$(pane_words)"
  # Enter typed at the notice opens no dialog once the window fits.
  keys Enter
  wait_keys_taken
  tm resize-window -t e2e -x 80 -y 25
  wait_still '< Enter >'
  wait_keys_taken
  expect_eq "still the menu" "  Данные    Запуск    О программе    Выход  $(repeat █ 36)" "$(row 1)"
  tm resize-window -t e2e -x 80 -y 24
  wait_still 'Need 80x25, now 80x24'
  keys C-c
  expect_interrupted "Ctrl-C at the notice"
  pass "the notice"
}

# A pipe that never says anything: the dialog waits on it, Ctrl-C still leaves.
way_silent_pipe() {
  mkfifo "$WORK/silent"
  start_held "< '$WORK/silent'"
  : > "$WORK/go"
  exec 3>"$WORK/silent"
  open_dialog
  keys Escape C-d
  wait_keys_taken
  [ ! -f "$WORK/status" ] || fail "Esc or Ctrl-D ended the wait on the pipe"
  keys C-c
  expect_interrupted "Ctrl-C at a silent pipe"
  exec 3>&-
  pass "a silent pipe"
}

# An endless line with no number in it: skipping it never ends, Ctrl-C does.
way_endless_line() {
  start_held "< /dev/zero"
  : > "$WORK/go"
  open_dialog
  keys C-c
  expect_interrupted "Ctrl-C on an endless line"
  pass "an endless line"
}

# variants: notice silent-pipe endless-line
for variant in $(test_variants); do
  "way_${variant//-/_}"
  expect_none_left
done
