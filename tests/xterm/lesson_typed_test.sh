#!/bin/bash
# The worked lesson typed at a real terminal, as a teacher would in class: 11
# and 13, then a, A, B and a show 124 65 66 124 in the box. In xterm with
# xterm-256color and its stock TERM, and in kitty where it is installed.
source "$(dirname "$0")/lib.sh" "$@"

type_lesson() {  # what
  open_dialog
  to_encryption_143
  type_text aABa
  wait_text '124 65 66 124 '
  expect_eq "$1: the numbers' row" "                     124 65 66 124" "$(row 11 | sed 's/ *$//')"
  pass "$1: the lesson's numbers typed"
}

# Each terminal a test of its own under ctest (xterm with xterm-256color and with
# its stock TERM, and kitty); run by hand, the script plays all.
# variants: xterm-256color stock kitty
for variant in $(test_variants); do
  case $variant in
    kitty)
      if command -v kitty >/dev/null; then
        start_kitty 80x25
        type_lesson kitty
      else
        echo "left out: kitty is not installed"
      fi ;;
    stock)
      XTERM_TN="" start_xterm 80x25
      type_lesson "xterm, TERM=xterm" ;;
    *)
      XTERM_TN=$variant start_xterm 80x25
      type_lesson "xterm, TERM=$variant" ;;
  esac
done
