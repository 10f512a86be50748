#!/bin/bash
# The terminals whose Debian packages are heavy, each as it comes under Xvfb with
# the pinned font (scripts/test-heavy-terminals.sh installs them): the start
# options of the manual page's table give 80x25, and the chords of a PC keyboard
# give the codes that table says. A terminal that is not installed is named and
# left out.
# variants: xfce4-terminal sakura gnome-terminal konsole alacritty
# labels: heavy-terminals
source "$(dirname "$0")/lib.sh" "$@"
source "$HERE/terminals.sh"
source "$HERE/terminal_chords.sh"

# name | program | the chords that do not give the PC's codes; those a terminal
# keeps and acts on (its menu, full screen, Konsole's "What's This?" after
# Shift-F1, which takes the next key) are not typed.
CASES=(
  "xfce4-terminal|xfce4-terminal|alt+a=- F10=- F11=- ctrl+Return=13 ctrl+Tab=9"
  "sakura|sakura|ctrl+Return=13 ctrl+Tab=9 F11="
  "GNOME Terminal|gnome-terminal|F10=- F11=- ctrl+Return=13 ctrl+Tab=9"
  "Konsole|konsole|shift+F1=- F11=- ctrl+Return=13 ctrl+Tab="
  "Alacritty|alacritty|ctrl+Return=13 ctrl+Tab=9"
)
for case in "${CASES[@]}"; do
  IFS='|' read -r name kind differs <<<"$case"
  [ -z "${VEMO_VARIANT:-}" ] || [ "$kind" = "$VEMO_VARIANT" ] || continue
  if ! command -v "$kind" >/dev/null; then
    [ -z "${VEMO_VARIANT:-}" ] || skip "$name is not installed"
    echo "left out: $name is not installed"
    continue
  fi
  POLL_SECONDS=30 start_terminal "$kind" 80x25
  poll "$name starts at 80x25" tty_size_is "25 80"
  pass "$name starts at 80x25"
  open_dialog
  # shellcheck disable=SC2086  # the differences are words
  check_chords "$name" $differs
done
