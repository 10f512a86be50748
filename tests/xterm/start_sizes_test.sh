#!/bin/bash
# The start options the manual page gives for an 80x25 window do
# give one, in each terminal installed here: the size the tty has inside, as
# the program reads it. A terminal that is not installed is named and left out.
# (pterm's is checked where its chords are, the heavy terminals' in their own test.)
source "$(dirname "$0")/lib.sh" "$@"
start_display

# Starts the command (a terminal whose shell is the rest of the line) in the
# background; the shell notes its tty and waits.
NOTE_TTY=(sh -c 'tty > "$0.part"; mv "$0.part" "$0"; exec sleep 60')
PIDS=()
stop_all() { local pid; for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done; }
trap 'stop_all; cleanup' EXIT

# Polls until the tty noted in the file has the size given.
size_of() { stty -F "$(cat "$1")" size; }
expect_size() {  # what file [rows columns]
  local size=${3:-25 80}
  wait_file "$2" "$1 did not start: $(cat "$2.err" 2>/dev/null)"
  POLL_SECONDS=20 poll "$1 gives ${size#* }x${size% *}" size_is "$2" "$size"
  pass "$1 gives ${size#* }x${size% *}"
}
size_is() { [ "$(size_of "$1")" = "$2" ]; }

# name | program | command line, with the shell appended
terminals=(
  "xterm|xterm|xterm -geometry 80x25"
  "urxvt|urxvt|urxvt -geometry 80x25 -e"
  "st|st|st -g 80x25 -e"
  "kitty|kitty|env LIBGL_ALWAYS_SOFTWARE=1 kitty -o initial_window_width=80c -o initial_window_height=25c -o remember_window_size=no"
)
for t in "${terminals[@]}"; do
  IFS='|' read -r name program line <<<"$t"
  if ! command -v "$program" >/dev/null; then
    echo "left out: $name is not installed"
    continue
  fi
  file=$WORK/tty.$program
  [ "$program" != xterm ] || line+=" -e"
  # shellcheck disable=SC2086  # the command line is words
  $line "${NOTE_TTY[@]}" "$file" > "$file.err" 2>&1 &
  PIDS+=($!)
  expect_size "$name" "$file"
done

# tmux inside a larger xterm: its window made 80x25 whatever the client's size.
if command -v tmux >/dev/null; then
  socket=vemo-sizes-$$
  tm() { tmux -L "$socket" -f /dev/null "$@"; }
  xterm -geometry 100x30 -e tmux -L "$socket" -f /dev/null new-session -s sizes "${NOTE_TTY[@]}" "$WORK/tty.tmux" \
    > "$WORK/tty.tmux.err" 2>&1 &
  PIDS+=($!)
  # Its status line takes a row.
  expect_size "tmux in xterm -geometry 100x30" "$WORK/tty.tmux" "29 100"
  tm resize-window -t sizes -x 80 -y 25
  expect_size "tmux resize-window -x 80 -y 25" "$WORK/tty.tmux"
  tm kill-server
else
  echo "left out: tmux is not installed"
fi
