# Terminals beside xterm, and kitty with its cells measured, started as lib.sh
# starts xterm (the program in the run script, its window in $WID), with the
# pinned font given by name too. Source after lib.sh.

# What runs the program inside script, a multiplexer or mosh: it notes the
# program's tty and pid, which then stand in $WORK/tty and $WORK/pid.
write_inner_script() {
  rm -f "$WORK"/{inner.pid,inner.tty}
  cat > "$WORK/inner.sh" <<'INNER'
tty > "$1/inner.tty"; echo $$ > "$1/inner.pid"; exec "$2"
INNER
  INNER="sh $WORK/inner.sh $WORK $PROG"
}
# A program under script, a multiplexer or mosh outlives its terminal: it is
# ended with it, by its pid, and what ran it ends then too.
eval "lib_$(declare -f stop_xterm)"
stop_xterm() {
  local pid
  if [ -f "$WORK/inner.pid" ]; then
    pid=$(cat "$WORK/inner.pid")
    # Still the program, not a process that has taken its number since.
    [ "$(readlink "/proc/$pid/exe" 2>/dev/null)" != "$PROG" ] || kill "$pid" 2>/dev/null || true
    rm -f "$WORK/inner.pid"
  fi
  lib_stop_xterm
}
# The desktop terminals want a session bus: a private one, ended with the test,
# and no accessibility bus beside it.
BUS_PID=""
start_session_bus() {
  [ -z "$BUS_PID" ] || return 0
  command -v dbus-daemon >/dev/null || skip "dbus-daemon is not installed (Debian package: dbus)"
  dbus-daemon --session --fork --print-address=3 --print-pid=4 3> "$WORK/bus.address" 4> "$WORK/bus.pid"
  BUS_PID=$(cat "$WORK/bus.pid")
  DBUS_SESSION_BUS_ADDRESS=$(cat "$WORK/bus.address")
  export DBUS_SESSION_BUS_ADDRESS NO_AT_BRIDGE=1
}
eval "lib_$(declare -f cleanup)"
cleanup() {
  lib_cleanup
  [ -z "$BUS_PID" ] || kill "$BUS_PID" 2>/dev/null || true
}
# Pre: the terminal was started with write_inner_script's command.
inner_started() {  # where
  wait_file "$WORK/inner.pid" "the program did not start $1"
  wait_file "$WORK/inner.tty"
  cp "$WORK/inner.pid" "$WORK/pid"
  cp "$WORK/inner.tty" "$WORK/tty"
}

# Pre: the terminal's window is $WID. Its cells from its size: $BORDER pixels
# round COLSxROWS cells, less any spare pixels at the right and bottom edges.
measure_cells_of() {  # terminal
  local w h
  w=$(xwininfo -id "$WID" | awk '/Width:/ { print $2 }')
  h=$(xwininfo -id "$WID" | awk '/Height:/ { print $2 }')
  CELL_W=$(((w - 2 * BORDER) / COLS)) CELL_H=$(((h - 2 * BORDER) / ROWS))
  ((CELL_W > 4 && CELL_H > 8)) || fail "$1: a window of ${w}x$h holds no ${COLS}x$ROWS cells"
}

# Starts a terminal at COLSxROWS: urxvt (rxvt-unicode), st (stterm), pterm,
# kitty, or one of the heavy ones. In all but kitty the program runs under script(1), which logs what it
# writes, so that screen_text can read the screen back from that (screen_of_log);
# then $WORK/pid and $WORK/tty are the program's own, inside script.
start_terminal() {  # urxvt|st|pterm|kitty|alacritty|sakura|xfce4-terminal|konsole|gnome-terminal COLSxROWS [NAME=value...]
  local kind=$1 geometry=$2 font='DejaVu Sans Mono' program options=() prog=$PROG
  shift 2
  case $kind in
    pterm) program=pterm BORDER=1
           options=(-geometry "$geometry+0+0" -fn "client:$font 10" -e) ;;
    urxvt) program=urxvt BORDER=2
           options=(-geometry "$geometry+0+0" -b "$BORDER" +sb -fn "xft:$font:size=10:antialias=false" -e) ;;
    st) program=st BORDER=2 options=(-g "$geometry+0+0" -f "$font:size=10:antialias=false" -e) ;;
    # PuTTY over ssh to the test's own sshd; the command is the login's.
    putty) program=putty BORDER=1 ;;
    # kitty's cursor blinks faster than its default (0.15 s, not 0.5), so that a
    # look for the blink off and on again waits less; it still blinks as asked,
    # and each phase outlasts a screenshot and its look (about 0.05 s).
    kitty) program=kitty BORDER=0
           options=(--config NONE -o "font_family=$font" -o font_size=10 -o allow_remote_control=yes
                    --listen-on "unix:$WORK/kitty.sock" -o remember_window_size=no -o cursor_blink_interval=0.15
                    -o "initial_window_width=${geometry%x*}c" -o "initial_window_height=${geometry#*x}c") ;;
    # The heavy ones, for the tests labelled heavy-terminals.
    alacritty) program=alacritty BORDER=0
               options=(--config-file /dev/null -o window.dimensions.columns="${geometry%x*}"
                        -o window.dimensions.lines="${geometry#*x}" -o "font.normal.family=$font" -o font.size=10 -e) ;;
    sakura) program=sakura BORDER=0 options=(-c "${geometry%x*}" -r "${geometry#*x}" -f "$font 10" -x) ;;
    xfce4-terminal) program=xfce4-terminal BORDER=0
                    options=(--disable-server --geometry "$geometry" --font "$font 10" -x) ;;
    konsole) program=konsole BORDER=0
             options=(--nofork -p TerminalColumns="${geometry%x*}" -p TerminalRows="${geometry#*x}"
                      -p "Font=$font,10" -e) ;;
    gnome-terminal) program=gnome-terminal BORDER=0 options=(--wait --geometry "$geometry" --) ;;
    *) fail "no such terminal here: $kind" ;;
  esac
  command -v "$program" >/dev/null || skip "$kind is not installed"
  [ -n "$DISPLAY_PID" ] || start_display
  [ "$kind" != putty ] || start_sshd
  case $kind in alacritty|sakura|xfce4-terminal|konsole|gnome-terminal) start_session_bus ;; esac
  stop_xterm
  rm -f "$WORK"/{windowid,tty,pid,pid.stat,status,modes.before,modes.after,kitty.sock}
  COLS=${geometry%x*} ROWS=${geometry#*x} KIND=$kind
  write_run_script
  if [ "$kind" != kitty ]; then
    rm -f "$WORK/out.log"
    write_inner_script
    prog=$WORK/logged.sh
    printf '#!/bin/sh\nexec script -q -f -e -O %s -c "%s"\n' "$WORK/out.log" "$INNER" > "$prog"
    chmod +x "$prog"
  fi
  local command=("${BOOT[@]}" "$@") home=()
  # sakura takes its command as one string.
  [ "$kind" != sakura ] || command=("$(printf '%q ' "${command[@]}")")
  if [ "$kind" = putty ]; then
    command -v puttygen >/dev/null || skip "puttygen is not installed (Debian package: putty-tools)"
    # What PuTTY and puttygen keep (a random seed, GTK's caches) goes to a home in the work folder.
    mkdir -p "$WORK/home"
    home=(HOME="$WORK/home" PUTTYDIR="$WORK/home/.putty")
    env "${home[@]}" puttygen "$WORK/ssh/user_key" -O private -o "$WORK/ssh/user_key.ppk"
    printf 'env PROG=%q QUERIES=%q AFTER_PROGRAM=%q %s\n' "$prog" "$XTERM_QUERIES" "${AFTER_PROGRAM:-}" \
      "$(printf '%q ' "${command[@]}")" > "$WORK/ssh/command"
    options=(-ssh -t -P "$SSH_PORT" -i "$WORK/ssh/user_key.ppk" -m "$WORK/ssh/command"
             -hostkey "$(ssh-keygen -l -E sha256 -f "$WORK/ssh/host_key.pub" | cut -d' ' -f2)"
             -geometry "$geometry+0+0" -fn "client:$font 10" root@127.0.0.1)
    command=()
  fi
  env PROG="$prog" QUERIES="$XTERM_QUERIES" AFTER_PROGRAM="${AFTER_PROGRAM:-}" LIBGL_ALWAYS_SOFTWARE=1 \
    "${home[@]}" "$program" "${options[@]}" "${command[@]}" > "$WORK/$kind.err" 2>&1 &
  started "$kind"
  # VTE sets no WINDOWID, nor does a login over ssh; with no window manager, the
  # one window shown is the terminal's.
  [ -n "$WID" ] || WID=$(POLL_SECONDS=20 poll "$kind shows a window" xdotool search --onlyvisible --name . |
                         tail -n1)
  [ -n "$WID" ] || fail "$kind shows no window"
  [ "$kind" = kitty ] || inner_started "under script in $kind"
  measure_cells_of "$kind"
}

# The screen's text: from the log of what the program wrote where the terminal
# cannot print it, else as lib.sh reads it.
eval "lib_$(declare -f screen_text)"
screen_text() {  # [attributes]
  case $KIND in
    xterm|kitty) lib_screen_text "$@" ;;
    # xterm prints its screen when its own tty is asked.
    through) settle_for_text
             print_screen "$(cat "$WORK/outer.tty")" | sed 's/\x1b\[[0-9;:]*m//g; s/\x1b#5//g; s/\r$//' ;;
    *) settle_for_text
       [ -x "${SCREEN_OF_LOG:-}" ] || fail "SCREEN_OF_LOG names no program"
       "$SCREEN_OF_LOG" "$WORK/out.log" ;;
  esac
}
# The same for wait_text (settled.pl).
eval "lib_$(declare -f text_source)"
# shellcheck disable=SC2034  # TEXT_SOURCE is read by wait_text in lib.sh
text_source() {
  case $KIND in
    xterm|kitty) lib_text_source ;;
    through) TEXT_SOURCE=(print "$(cat "$WORK/outer.tty")" "$WORK/xterm.log") ;;
    *) [ -x "${SCREEN_OF_LOG:-}" ] || fail "SCREEN_OF_LOG names no program"
       TEXT_SOURCE=(run "$WORK/out.log" "$SCREEN_OF_LOG" "$WORK/out.log") ;;
  esac
}

# Starts a stock xterm at COLSxROWS whose program runs inside a multiplexer or
# mosh: tmux with its defaults, tmux with extended-keys on, GNU screen as the
# manual page sets it up, ssh -t or mosh on the loopback. $WORK/pid and $WORK/tty are
# the program's own, inside.
start_through() {  # tmux|tmux-extended|screen|ssh|mosh COLSxROWS
  local kind=$1 geometry=$2 prog=$WORK/through.sh
  write_inner_script
  case $kind in
    tmux|tmux-extended)
      command -v tmux >/dev/null || skip "tmux is not installed"
      printf 'set -g default-terminal tmux-256color\n' > "$WORK/tmux.conf"
      [ "$kind" = tmux ] || printf 'set -s extended-keys on\nset -s escape-time 50\n' >> "$WORK/tmux.conf"
      printf '#!/bin/sh\nexec tmux -L vemo-%s -f %s new-session "%s"\n' "$$" "$WORK/tmux.conf" "$INNER" > "$prog" ;;
    screen)
      command -v screen >/dev/null || skip "GNU screen is not installed"
      printf 'altscreen on\nterm screen-256color\nstartup_message off\ndeflogin off\n' > "$WORK/screenrc"
      printf '#!/bin/sh\nexec screen -q -c %s %s\n' "$WORK/screenrc" "$INNER" > "$prog" ;;
    ssh)
      start_sshd
      printf '#!/bin/sh\nexec ssh -t %s root@127.0.0.1 %q\n' "$(printf '%q ' "${SSH_OPTIONS[@]}")" "$INNER" > "$prog" ;;
    mosh)
      command -v mosh-server >/dev/null || skip "mosh is not installed"
      cat > "$prog" <<MOSH
#!/bin/bash
read -r _ _ port key < <(mosh-server new -i 127.0.0.1 -p 60001:60999 -- $INNER 2>/dev/null | grep '^MOSH CONNECT')
MOSH_KEY=\$key exec mosh-client -# --predict=never 127.0.0.1 "\$port"
MOSH
      ;;
    *) fail "no such way through: $kind" ;;
  esac
  chmod +x "$prog"
  PROG=$prog start_xterm "$geometry"
  cp "$WORK/tty" "$WORK/outer.tty"
  inner_started "through $kind"
  KIND=through
}

# An sshd of the test's own on the loopback, as root, with throwaway keys in
# the work folder: key login only, nothing read from or written to a home. A
# login shell started by sshd reads the user's ~/.bashrc, whatever it holds (a
# fifth of a second here), unless it is a shell within a shell: the sessions are
# given SHLVL=1. The key exchange is the elliptic curve's alone, without the
# post-quantum part, which took a tenth of a second of each login.
# Sets SSH_PORT, and SSH_OPTIONS for ssh to reach it.
SSHD_PID=""
start_sshd() {
  [ -z "$SSHD_PID" ] || return 0
  command -v /usr/sbin/sshd >/dev/null || skip "sshd is not installed (Debian package: openssh-server)"
  command -v ssh-keygen >/dev/null || skip "ssh-keygen is not installed (Debian package: openssh-client)"
  local dir=$WORK/ssh port _
  mkdir -p "$dir" && chmod 700 "$dir"
  ssh-keygen -q -t ed25519 -N '' -f "$dir/host_key"
  ssh-keygen -q -t ed25519 -N '' -f "$dir/user_key"
  cp "$dir/user_key.pub" "$dir/authorized_keys"
  # sshd will not start without its empty privilege-separation folder.
  mkdir -p /run/sshd
  for _ in 1 2 3 4 5 6 7 8; do
    port=$((20000 + RANDOM % 20000))
    cat > "$dir/sshd_config" <<CONFIG
ListenAddress 127.0.0.1
Port $port
HostKey $dir/host_key
PidFile $dir/sshd.pid
AuthorizedKeysFile $dir/authorized_keys
PermitRootLogin prohibit-password
PasswordAuthentication no
KbdInteractiveAuthentication no
UsePAM no
StrictModes no
PrintMotd no
PrintLastLog no
LogLevel ERROR
SetEnv SHLVL=1
KexAlgorithms curve25519-sha256,curve25519-sha256@libssh.org
CONFIG
    rm -f "$dir/sshd.pid"
    /usr/sbin/sshd -D -e -f "$dir/sshd_config" 2> "$dir/sshd.err" &
    SSHD_PID=$!
    # It notes its pid once it listens, or ends when the port is taken.
    POLL_SECONDS=20 poll "sshd listens or ends" sshd_settled
    [ -s "$dir/sshd.pid" ] && break
    wait "$SSHD_PID" 2>/dev/null || true
    SSHD_PID=""
  done
  [ -n "$SSHD_PID" ] || fail "sshd found no free port: $(cat "$dir/sshd.err")"
  SSH_PORT=$port
  printf '[127.0.0.1]:%s %s\n' "$port" "$(cut -d' ' -f1,2 "$dir/host_key.pub")" > "$dir/known_hosts"
  SSH_OPTIONS=(-F /dev/null -p "$port" -i "$dir/user_key" -o IdentitiesOnly=yes -o BatchMode=yes
               -o StrictHostKeyChecking=yes -o "UserKnownHostsFile=$dir/known_hosts"
               -o GlobalKnownHostsFile=/dev/null -o LogLevel=ERROR)
}
sshd_settled() { [ -s "$WORK/ssh/sshd.pid" ] || ! kill -0 "$SSHD_PID" 2>/dev/null; }
eval "ssh_$(declare -f cleanup)"
cleanup() {
  [ -z "$SSHD_PID" ] || kill "$SSHD_PID" 2>/dev/null || true
  ssh_cleanup
}
