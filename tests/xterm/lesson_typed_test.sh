#!/bin/bash
# The worked lesson typed at a real xterm, as a teacher would in class: 11 and
# 13, then a, A, B and a show 124 65 66 124 in the box.
source "$(dirname "$0")/lib.sh" "$@"

for tn in xterm-256color ""; do
  XTERM_TN=$tn start_xterm 80x25
  open_dialog
  type_text 11
  keys Return
  wait_text 'Vvedite vtoroe chislo:'
  type_text 13
  keys Return
  wait_text 'n=143, d=7, e=103'
  keys space
  wait_text 'Vvodite vash text dla shifrovaniya:'
  type_text aABa
  wait_text '124 65 66 124 '
  expect_eq "TERM=${tn:-xterm}: the numbers' row" "                     124 65 66 124" "$(row 11 | sed 's/ *$//')"
  pass "TERM=${tn:-xterm}: the lesson's numbers typed at xterm"
done
