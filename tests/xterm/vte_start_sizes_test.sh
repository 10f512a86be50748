#!/bin/bash
# The VTE terminals' start option the README and the manual page give for an
# 80x25 window, --geometry 80x25, does give one. Their packages are heavy: this
# runs with scripts/test-heavy-terminals.sh, which installs them, and fails on a
# terminal that is not installed.
# labels: heavy-terminals
source "$(dirname "$0")/lib.sh" "$@"
source "$HERE/start_sizes_lib.sh"

MISSING=fail try_terminals \
  "xfce4-terminal (VTE)|xfce4-terminal|xfce4-terminal --disable-server --geometry 80x25 -x"
