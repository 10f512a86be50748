#!/bin/bash
# Whichever way the program ends, xterm's modes and its cursor's shape are as
# they were before it started, asked of xterm itself afterwards.
source "$(dirname "$0")/lib.sh" "$@"

# The modes after as before: meta sends Escape, modifyOtherKeys, application
# cursor keys, the cursor shown, the alternate screen, the cursor's shape.
expect_modes_given_back() {  # how it ended
  local what before after
  for what in 1036 modkeys 1 25 1049 cursor; do
    before=$(mode_reply before "$what") after=$(mode_reply after "$what")
    [ -n "$before" ] || fail "$1: xterm did not answer for $what"
    expect_eq "$1: $what after the end" "$before" "$after"
  done
  pass "$1: xterm's modes and cursor shape given back"
}

# The exit item in xterm-256color and in the stock TERM=xterm, and a signal at the
# prompt, where the cursor is the program's own. Each starts one xterm; ctest runs
# each as a test of its own. Run by hand, the script plays them all.
# variants: exit:xterm-256color exit:xterm sigterm
for variant in $(test_variants); do
  if [ "$variant" = sigterm ]; then
    XTERM_TN=xterm-256color start_xterm 80x25
    open_dialog
    kill -TERM "$(program_pid)"
    expect_eq "status after SIGTERM" 143 "$(wait_exit)"
    expect_modes_given_back "SIGTERM at the prompt"
    continue
  fi
  # Empty: xterm's stock TERM.
  tn=${variant#exit:}
  [ "$tn" != xterm ] || tn=""
  XTERM_TN=$tn start_xterm 80x25
  open_dialog
  close_dialog
  keys Left Return
  expect_eq "status after the exit item" 0 "$(wait_exit)"
  expect_modes_given_back "the exit item, TERM=${tn:-xterm}"
done
