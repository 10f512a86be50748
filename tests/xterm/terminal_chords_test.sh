#!/bin/bash
# The chords of a PC keyboard typed in each light terminal as it comes, and
# through tmux, GNU screen, ssh -t and mosh in a stock xterm, and PuTTY over ssh: each gives the codes the
# manual page's table of terminals says, the PC's own or what the terminal makes
# of it. A terminal that is not installed is named and left out.
# variants: xterm urxvt st pterm putty tmux tmux-extended screen ssh mosh
source "$(dirname "$0")/lib.sh" "$@"
source "$HERE/terminals.sh"
source "$HERE/terminal_chords.sh"

# variant | name | how it is started | the chords that do not give the PC's codes
CASES=(
  "xterm|xterm|xterm|alt+Return="
  "urxvt|urxvt|urxvt|ctrl+Return=13 ctrl+Tab=9 shift+F1=0,133 KP_Begin=53"
  "st|st|st|ctrl+Return=13 ctrl+Tab=9"
  "pterm|pterm|pterm|ctrl+Return=13 ctrl+Tab=9 ctrl+BackSpace=8 shift+F1=0,133 ctrl+F1=0,59 ctrl+Left=0,75 KP_Begin=53"
  "putty|PuTTY over ssh|putty|ctrl+Return=13 ctrl+Tab=9 ctrl+BackSpace=8 shift+F1=0,133 ctrl+F1=0,59 ctrl+Left=0,75 KP_Begin=53"
  # Debian's xterm sends Alt as an eight-bit character where the program cannot ask
  # it for Escape: tmux and GNU screen drop it.
  "tmux|tmux|through tmux|alt+a= alt+1= alt+bracketleft= alt+Return= ctrl+Return=13 ctrl+Tab=9"
  "tmux-extended|tmux, extended-keys on|through tmux-extended|alt+a= alt+1= alt+bracketleft= alt+Return="
  "screen|GNU screen|through screen|alt+a= alt+1= alt+bracketleft= alt+Return= ctrl+Return=13 ctrl+Tab=9"
  "ssh|ssh -t|through ssh|alt+Return="
  "mosh|mosh|through mosh|alt+a= alt+1= alt+bracketleft= alt+Return= ctrl+Return=13 ctrl+Tab=9"
)
for case in "${CASES[@]}"; do
  IFS='|' read -r variant name how differs <<<"$case"
  [ -z "${VEMO_VARIANT:-}" ] || [ "$variant" = "$VEMO_VARIANT" ] || continue
  read -r way kind <<<"$how"
  program=${kind:-$way}
  case $program in tmux-extended) program=tmux ;; screen) ;; mosh) program=mosh-server ;; ssh) program=/usr/sbin/sshd ;;
    putty) [ -x /usr/sbin/sshd ] || program=/usr/sbin/sshd ;;
  esac
  if ! command -v "$program" >/dev/null; then
    [ -z "${VEMO_VARIANT:-}" ] || skip "$name is not installed"
    echo "left out: $name is not installed"
    continue
  fi
  case $way in
    xterm) start_xterm 80x25 ;;
    through) start_through "$kind" 80x26 ;;
    *) start_terminal "$way" 80x25 ;;
  esac
  [ "$way" = through ] || poll "$name starts at 80x25" tty_size_is "25 80"
  open_dialog
  # shellcheck disable=SC2086  # the differences are words
  check_chords "$name" $differs
done
