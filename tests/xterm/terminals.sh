# Terminals beside xterm and kitty, started as lib.sh starts those (the program
# in the run script, its window in $WID), with the pinned font given by name too
# and their cells measured. Source after lib.sh.

# Pre: the terminal's window is $WID. Its cells from its size: $BORDER pixels
# round COLSxROWS cells, less any spare pixels at the right and bottom edges.
measure_cells_of() {  # terminal
  local w h
  w=$(xwininfo -id "$WID" | awk '/Width:/ { print $2 }')
  h=$(xwininfo -id "$WID" | awk '/Height:/ { print $2 }')
  CELL_W=$(((w - 2 * BORDER) / COLS)) CELL_H=$(((h - 2 * BORDER) / ROWS))
  ((CELL_W > 4 && CELL_H > 8)) || fail "$1: a window of ${w}x$h holds no ${COLS}x$ROWS cells"
}

# Starts a terminal at COLSxROWS: urxvt (rxvt-unicode), st (stterm) or kitty.
start_terminal() {  # urxvt|st|kitty COLSxROWS [NAME=value...]
  local kind=$1 geometry=$2 font='DejaVu Sans Mono' program options=()
  shift 2
  case $kind in
    urxvt) program=urxvt BORDER=2
           options=(-geometry "$geometry+0+0" -b "$BORDER" +sb -fn "xft:$font:size=10:antialias=false" -e) ;;
    st) program=st BORDER=2 options=(-g "$geometry+0+0" -f "$font:size=10:antialias=false" -e) ;;
    kitty) program=kitty BORDER=0
           options=(--config NONE -o "font_family=$font" -o font_size=10 -o allow_remote_control=yes
                    --listen-on "unix:$WORK/kitty.sock" -o remember_window_size=no
                    -o "initial_window_width=${geometry%x*}c" -o "initial_window_height=${geometry#*x}c") ;;
    *) fail "no such terminal here: $kind" ;;
  esac
  command -v "$program" >/dev/null || skip "$kind is not installed"
  [ -n "$DISPLAY_PID" ] || start_display
  stop_xterm
  rm -f "$WORK"/{windowid,tty,pid,status,modes.before,modes.after,kitty.sock}
  COLS=${geometry%x*} ROWS=${geometry#*x} KIND=$kind
  [ "$kind" != kitty ] || KITTY_VERSION=$(kitty --version | awk '{ print $2 }')
  write_run_script
  env PROG="$PROG" QUERIES="$XTERM_QUERIES" AFTER_PROGRAM="${AFTER_PROGRAM:-}" LIBGL_ALWAYS_SOFTWARE=1 \
    "$program" "${options[@]}" "${BOOT[@]}" "$@" > "$WORK/$kind.err" 2>&1 &
  started "$kind"
  measure_cells_of "$kind"
}
