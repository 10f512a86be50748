#!/bin/bash
# capture_cells, which every colour check here reads the pane through: the
# colours a row leaves carry into the next, as tmux writes them, and a row has the
# cells the capture gives it, no more.
set -euo pipefail
cells=$2
status=0
check() {  # what, mode, capture, expected
  local got
  got=$(printf '%b' "$3" | "$cells" "$2")
  if [ "$got" = "$4" ]; then echo "ok: $1"; else printf 'FAIL: %s: expected\n%s\ngot\n%s\n' "$1" "$4" "$got"; status=1; fi
}

check "colours carry over rows; reset, default and 256-colour forms" colours \
  '\e[31;44mab\n\n c\e[m \e[38;5;11;48;5;2mx\e[39;49my\n' \
  $'1/4 1/4\n\n1/4 1/4 d/d 11/2 d/d'
check "blanks show their background only" blanks '\e[93;41mA \e[0m \n' '11/1 _/1 _/d'
check "visible: characters, bold and blanks" visible '\e[1;97;44mД\e[22m░ \e[49m \n' 'Дb15/4 ░15/4 4 d'
check "a row wider than the emulator" colours "$(printf 'x%.0s' {1..85})\n" \
  "$(printf 'd/d %.0s' {1..84})d/d"
exit $status
