#!/bin/bash
# SIGKILL cannot be caught: the terminal keeps the keyboard modes the program set,
# and what the manual says puts it right does. In xterm, whose reset leaves
# meta-sends-Escape alone, `tput reset` and the setting the program saved
# restored (CSI ? 1036 r); in kitty, `tput reset` (the keyboard flags of its
# alternate screen).
source "$(dirname "$0")/lib.sh" "$@"

# Starts the terminal ($1: xterm or kitty), kills the program at the menu and asks
# the modes after, with $AFTER_PROGRAM run between.
kill_at_menu() {
  if [ "$1" = kitty ]; then start_kitty 80x25; else XTERM_TN=xterm-256color start_xterm 80x25; fi
  wait_text '< Enter >'
  kill -KILL "$(program_pid)"
  expect_eq "status after SIGKILL" 137 "$(wait_exit)"
}

# The keyboard flags of kitty's main screen and of its alternate one, which kitty
# still shows after the kill; the main screen back behind them.
alternate_flags() { mode_reply "$1" kitty | sed -n 2p; }

# Each terminal, left as the kill leaves it and put right, starts one terminal;
# ctest runs each as a test of its own. Run by hand, the script plays them all.
# variants: xterm:left xterm:reset kitty:left kitty:reset
for variant in $(test_variants); do
  case $variant in
    xterm:left)
      kill_at_menu xterm
      expect_eq "xterm after SIGKILL: meta sends Escape left set" 1 "$(mode_reply after 1036)"
      expect_eq "xterm after SIGKILL: modifyOtherKeys left at 2" 2 "$(mode_reply after modkeys)"
      pass "xterm: SIGKILL leaves the keyboard modes set" ;;
    xterm:reset)
      AFTER_PROGRAM="tput reset; printf '\\033[?1036r'" kill_at_menu xterm
      for mode in 1036 modkeys; do
        expect_eq "xterm after SIGKILL and the reset: $mode" "$(mode_reply before $mode)" "$(mode_reply after $mode)"
      done
      pass "xterm: the reset after SIGKILL gives the keyboard modes back" ;;
    kitty:*)
      command -v kitty >/dev/null || skip "kitty is not installed"
      XTERM_QUERIES='\033[?1049l\033[?u\033[?1049h\033[?u\033[?1049l'
      if [ "$variant" = kitty:left ]; then
        kill_at_menu kitty
        expect_eq "kitty after SIGKILL: the flags left pushed" 1 "$(alternate_flags after)"
        pass "kitty: SIGKILL leaves the keyboard flags pushed"
      else
        AFTER_PROGRAM='tput reset' kill_at_menu kitty
        expect_eq "kitty: the alternate screen's flags before" 0 "$(alternate_flags before)"
        expect_eq "kitty after SIGKILL and tput reset: the alternate screen's flags" 0 "$(alternate_flags after)"
        pass "kitty: tput reset after SIGKILL pops the keyboard flags"
      fi ;;
  esac
done
