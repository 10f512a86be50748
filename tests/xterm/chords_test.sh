#!/bin/bash
# In a real xterm, the chords a PC keyboard has give their PC codes: the program
# asks xterm for meta-sends-Escape and modifyOtherKeys. After it ends, by the exit
# item or by SIGTERM, xterm's own settings are back, asked of xterm itself: with
# Debian's default resources, and with both set otherwise by resources, where
# forcing them off at the end would show.
source "$(dirname "$0")/lib.sh" "$@"
source "$HERE/chords_lib.sh"

# Each case starts one xterm; ctest runs each as a test of its own. Run by hand,
# the script plays them all.
# variants: default:exit default:sigterm resources:exit resources:sigterm
resources="-xrm XTerm*metaSendsEscape:true -xrm XTerm*modifyOtherKeys:1"
for variant in $(test_variants); do
  # xterm's options, how the program ends; TERM (empty: xterm's stock one) with it.
  options="" ending=${variant#*:}
  [ "${variant%%:*}" = default ] || options=$resources
  tn=""
  [ "$ending" = sigterm ] || tn=xterm-256color
  what="xterm, TERM=${tn:-xterm}${options:+, resources $options}"
  XTERM_TN=$tn XTERM_OPTIONS=$options start_xterm 80x25
  if [ -n "$options" ]; then
    expect_eq "$what: meta sends Escape before the start" 1 "$(mode_reply before 1036)"
    expect_eq "$what: modifyOtherKeys before the start" 1 "$(mode_reply before modkeys)"
  fi
  open_dialog
  to_encryption
  type_chords "$what"
  if [ "$ending" = exit ]; then
    leave_by_exit
  else
    kill -TERM "$(program_pid)"
    expect_eq "status after SIGTERM" 143 "$(wait_exit)"
  fi
  expect_modes_back "$what, after $ending" 1036 modkeys
done
