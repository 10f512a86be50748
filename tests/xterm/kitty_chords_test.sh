#!/bin/bash
# In kitty, which speaks its own keyboard protocol, the chords a PC keyboard has
# give their PC codes (but Ctrl-Tab, which kitty keeps for its tabs), and after
# the program ends, by the exit item or by SIGTERM, the flags it pushed are
# popped: on the alternate screen, whose stack kitty keeps while the main screen
# is shown, as on the main one. Asked of kitty itself.
source "$(dirname "$0")/lib.sh" "$@"
source "$HERE/chords_lib.sh"

# Meta sends Escape, then the keyboard flags of the main screen and of the
# alternate one, the way back to the main screen behind them.
XTERM_QUERIES='\033[?1036$p\033[?u\033[?1049h\033[?u\033[?1049l'

# The keyboard flags in the answers before or after the program: main or alternate.
kitty_flags() {  # before|after main|alternate
  mode_reply "$1" kitty | sed -n "$([ "$2" = main ] && echo 1p || echo 2p)"
}

# Each ending starts one kitty; ctest runs each as a test of its own. Run by hand,
# the script plays both.
# variants: exit sigterm
for ending in $(test_variants); do
  start_kitty 80x25
  for screen in main alternate; do
    expect_eq "kitty: the $screen screen's keyboard flags before the start" 0 "$(kitty_flags before $screen)"
  done
  open_dialog
  to_encryption
  type_chords kitty ctrl+Tab
  if [ "$ending" = exit ]; then
    leave_by_exit
  else
    kill -TERM "$(program_pid)"
    expect_eq "status after SIGTERM" 143 "$(wait_exit)"
  fi
  for screen in main alternate; do
    expect_eq "kitty, after $ending: the $screen screen's keyboard flags" 0 "$(kitty_flags after $screen)"
  done
  expect_modes_back "kitty, after $ending" 1036
done
