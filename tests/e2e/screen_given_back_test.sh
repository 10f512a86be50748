#!/bin/bash
# GNU screen with its defaults, whose alternate screen is off, so that rmcup
# changes nothing: after Exit, SIGTERM and Ctrl-C no cell keeps the program's
# colours or text.
# variants: exit term int
source "$(dirname "$0")/lib.sh" "$@"

if ! command -v screen >/dev/null; then
  echo "SKIP: GNU screen is not installed (Debian package: screen)"
  exit 77
fi

mkdir -m 700 "$WORK/screens"
# screen's session outlives the pane it was started in: it is quit however the
# test ends, or it stays behind with the shell's sleep.
quit_screen() { SCREENDIR="$WORK/screens" screen -X quit >/dev/null 2>&1 || true; }
trap 'quit_screen; cleanup' EXIT
cat > "$WORK/inner.sh" <<'SCRIPT'
cd "$1"
# A shell whose child dies by SIGINT would end itself too, as after Ctrl-C.
trap : INT QUIT
sh -c 'echo $$ > pid; read -r s < /proc/$$/stat; echo "$s" > pid.stat; exec "$0"' "$2"
echo "$?" > status.part; mv status.part status
exec sleep 600
SCRIPT
# No configuration file: screen's own defaults, not the system's.
tm new-session -d -s e2e -x 80 -y 25 \; set-option -g default-terminal xterm-256color \; \
  set-option -g status off \; set-option -g window-size manual \; \
  respawn-pane -k -t e2e "env SCREENDIR='$WORK/screens' TERM=xterm-256color screen -c /dev/null bash '$WORK/inner.sh' '$WORK' '$PROG'"
wait_still '< Enter >'

case "${VEMO_VARIANT:-exit}" in
  exit)
    keys Left Enter
    expect_eq "exit status" 0 "$(wait_exit)"
    ;;
  term)
    open_dialog
    kill -TERM "$(program_pid)"
    expect_eq "exit status (128 + SIGTERM)" 143 "$(wait_exit)"
    ;;
  int)
    open_dialog
    keys C-c
    expect_eq "exit status (128 + SIGINT)" 130 "$(wait_exit)"
    ;;
esac
expect_screen_given_back
tm kill-server >/dev/null 2>&1 || true
pass "GNU screen after ${VEMO_VARIANT:-exit}"
