#!/bin/bash
# Debian's stock xterm sets TERM=xterm, whose description says 8 colours, and
# answers 256 when asked (XTGETTCAP): asked, the program shows the VGA colours
# there too.
source "$(dirname "$0")/lib.sh" "$@"
source "$HERE/colours.sh"

check_screens "stock TERM=xterm" "" 80x25
