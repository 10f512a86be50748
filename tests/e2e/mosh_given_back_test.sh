#!/bin/bash
# Through mosh, which has no alternate screen: after SIGTERM and Ctrl-C in the
# dialog no cell keeps the program's colours or text. (mosh_test.sh: after Exit.)
# variants: term int
source "$(dirname "$0")/lib.sh" "$@"

if ! command -v mosh-server >/dev/null || ! command -v mosh-client >/dev/null; then
  echo "SKIP: mosh is not installed (Debian package: mosh)"
  exit 77
fi

# The session stays after the program, so that its last screen can be read; its
# shell outlives a Ctrl-C, as an interactive one does.
connect=$(mosh-server new -i 127.0.0.1 -p 60001:60999 -- \
  sh -c 'trap : INT QUIT; echo $$ > "$1/shell"; sh -c "echo \$\$ > \"\$1/pid\"; exec \"\$2\"" sh "$1" "$2"
         echo $? > "$1/status"; exec sleep 600' sh "$WORK" "$PROG" 2>/dev/null | grep '^MOSH CONNECT')
read -r _ _ port key <<<"$connect"
[ -n "$key" ] || fail "mosh-server did not start"
tm new-session -d -s e2e -x 80 -y 25 \; set-option -g default-terminal xterm-256color \; \
  set-option -g status off \; set-option -g window-size manual \; \
  respawn-pane -k -t e2e "env MOSH_KEY='$key' mosh-client -# '--predict=never' 127.0.0.1 '$port'; sleep 600"
open_dialog
case "${VEMO_VARIANT:-term}" in
  term)
    kill -TERM "$(program_pid)"
    expect_eq "exit status (128 + SIGTERM)" 143 "$(wait_exit)"
    ;;
  int)
    keys C-c
    expect_eq "exit status (128 + SIGINT)" 130 "$(wait_exit)"
    ;;
esac
expect_screen_given_back
kill "$(cat "$WORK/shell")"
tm kill-server >/dev/null 2>&1 || true
expect_none_left
pass "mosh after ${VEMO_VARIANT:-term}"
