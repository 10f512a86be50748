#!/bin/bash
# Signals inside the data dialog: while a number is being typed, at the key wait
# after the key line and in the encryption stage. The ending ones end the program
# by that signal with the terminal given back; a stop gives the terminal back and
# the dialog goes on where it was. Each case a test of its own under ctest; run by
# hand, the script plays them all.
# variants: int:typing ctrl-c:typing term:key-line hup:key-line hup:encryption term:encryption stop:typing
source "$(dirname "$0")/lib.sh" "$@"

fresh_pane() {
  new_server
  start_pane xterm-256color
  open_dialog
}

# The first number half typed: digits echoed, no Enter.
typing() {
  fresh_pane
  keys 1 2
  wait_still 'Vvedite pervoe chislo: *$'
  wait_still '^ +12 *$'
}

# Both numbers given: the key line stands and a key is awaited.
at_key_line() {
  fresh_pane
  type_numbers 3 11
  wait_still 'n=33, d=3, e=7'
}

in_encryption() {
  at_key_line
  keys Space
  wait_still 'Vvodite vash text dla shifrovaniya:'
}

ends_by() {  # what, expected status
  expect_eq "$1: exit status" "$2" "$(wait_exit)"
  expect_given_back
  expect_none_left
  pass "$1"
}

case_int_typing() {
  typing
  kill -INT "$(program_pid)"
  ends_by "SIGINT while a number is typed" 130
}

case_ctrl_c_typing() {
  typing
  keys C-c
  ends_by "Ctrl-C while a number is typed" 130
}

case_term_key_line() {
  at_key_line
  kill -TERM "$(program_pid)"
  ends_by "SIGTERM at the key wait after the key line" 143
}

case_hup_key_line() {
  at_key_line
  kill -HUP "$(program_pid)"
  ends_by "SIGHUP at the key wait after the key line" 129
}

case_hup_encryption() {
  in_encryption
  kill -HUP "$(program_pid)"
  ends_by "SIGHUP in the encryption stage" 129
}

case_term_encryption() {
  in_encryption
  kill -TERM "$(program_pid)"
  ends_by "SIGTERM in the encryption stage" 143
}

# Stopped while typing: the terminal is the user's meanwhile; continued, the
# dialog stands as it was, cursor and all, and the typing goes on.
case_stop_typing() {
  typing
  # tmux leaves out of its capture the trailing cells that were erased in place
  # rather than written, so a repaint that erases where the first paint wrote
  # blanks reads differently: the text is compared whole, the colours on the box's
  # rows that its shadow closes.
  box_rows() { visible_screen | sed -n 10,15p; }
  local text_before before cursor_before
  text_before=$(capture)
  before=$(box_rows)
  cursor_before=$(pane_flag cursor_x),$(pane_flag cursor_y)
  expect_eq "cursor shown while typing" 1 "$(pane_flag cursor_flag)"
  stop_program
  expect_eq "the user's screen while stopped" "marker-before-start" "$(row 1)"
  : > "$WORK/resume"
  wait_flag alternate_on 1
  wait_still '^ +12 *$'
  expect_eq "the dialog's text again" "$text_before" "$(capture)"
  expect_eq "the dialog's colours again" "$before" "$(box_rows)"
  expect_eq "the cursor where it was" "$cursor_before" "$(pane_flag cursor_x),$(pane_flag cursor_y)"
  expect_eq "the cursor shown" 1 "$(pane_flag cursor_flag)"
  # 12 becomes 3 with two Backspaces; then the second number.
  keys BSpace BSpace 3 Enter
  wait_still 'Vvedite vtoroe chislo:'
  keys 1 1 Enter
  wait_still 'n=33, d=3, e=7'
  keys Space
  wait_still 'Vvodite vash text dla shifrovaniya:'
  leave_dialog_and_exit
  ends_by "SIGTSTP and SIGCONT while a number is typed" 0
}

for variant in $(test_variants); do
  case_$(echo "$variant" | tr ':-' '__')
done
