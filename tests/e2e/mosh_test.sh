#!/bin/bash
# Through mosh, which answers the primary and secondary device attributes and no
# other query, and passes keys on as a terminal of its own: the first screen comes
# at once, not after a wait for answers that never come, the chords mosh passes
# still give the PC's codes, and after Exit no cell keeps the program's colours
# or text, though mosh has no alternate screen.
source "$(dirname "$0")/lib.sh" "$@"
source "$(dirname "$0")/dialog_lib.sh"

if ! command -v mosh-server >/dev/null || ! command -v mosh-client >/dev/null; then
  echo "SKIP: mosh is not installed (Debian package: mosh)"
  exit 77
fi

# The server starts the program once the client connects; it notes its pid as
# start_pane does, and names the work folder so that nothing of it is left. The
# session stays after the program, so that its last screen can be read.
connect=$(mosh-server new -i 127.0.0.1 -p 60001:60999 -- \
  sh -c 'echo $$ > "$1/shell"; sh -c "echo \$\$ > \"\$1/pid\"; exec \"\$2\"" sh "$1" "$2"
         echo $? > "$1/status"; exec sleep 600' sh "$WORK" "$PROG" 2>/dev/null | grep '^MOSH CONNECT')
read -r _ _ port key <<<"$connect"
[ -n "$key" ] || fail "mosh-server did not start"

started=$(date +%s%N)
tm new-session -d -s e2e -x 80 -y 25 \; set-option -g default-terminal xterm-256color \; \
  set-option -g status off \; set-option -g window-size manual \; \
  respawn-pane -k -t e2e "env MOSH_KEY='$key' mosh-client -# '--predict=never' 127.0.0.1 '$port'; sleep 600"
# The first screen, polled every 10 ms; mosh itself sends a frame every 20 ms or so.
deadline=$((SECONDS + 10))
until capture | grep -q 'Выберите пункт меню и нажмите < Enter >'; do
  [ "$SECONDS" -lt "$deadline" ] || fail "no first screen through mosh within 10 s"
  sleep 0.01
done
elapsed_ms=$((($(date +%s%N) - started) / 1000000))
# Connecting costs mosh a few round trips on the loopback; a wait for an answer
# would cost the program a second.
[ "$elapsed_ms" -lt 1000 ] || fail "the first screen took $elapsed_ms ms through mosh"
pass "the first screen through mosh in $elapsed_ms ms"

open_dialog
to_encryption  # n = 33, e = 7
keys M-a F1 BTab
expected=""
for code in 0 30 0 59 0 15; do expected+="$(cipher 7 33 "$code") "; done
wait_still "^ +${expected% }$"
expect_eq "Alt-a, F1 and Shift-Tab through mosh" "$(repeat ' ' 21)${expected% }" "$(row 11)"

leave_dialog_and_exit
expect_eq "exit status through mosh" 0 "$(wait_exit)"
# mosh has no alternate screen: the program's picture is cleared on the way out.
wait_for "" pane_squeezed
escapes=$(capture -e | grep -o $'\e\\[[0-9;]*m' | grep -v -x $'\e\\[0*m\\|\e\\[39m\\|\e\\[49m\\|\e\\[39;49m' | sort -u | tr '\e' E || true)
expect_eq "no cell in the program's colours through mosh" "" "$escapes"
kill "$(cat "$WORK/shell")"
tm kill-server >/dev/null 2>&1 || true
expect_none_left
pass "chords through mosh"
