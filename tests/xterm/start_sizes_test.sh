#!/bin/bash
# The start options the README and the manual page give for an 80x25 window do
# give one, in each terminal installed here: the size the tty has inside, as
# the program reads it. A terminal that is not installed is named and left out.
# The VTE terminals, whose packages are heavy, are tried in vte_start_sizes_test.sh
# and heavy_terminals_test.sh; pterm where its chords are typed.
source "$(dirname "$0")/lib.sh" "$@"
source "$HERE/start_sizes_lib.sh"

# kitty opens at the size it remembers of its last window unless told not to: one
# remembered here as a user's resizing leaves it.
mkdir -p "$KITTY_CACHE_DIRECTORY"
echo '{"window-size": [641, 401]}' > "$KITTY_CACHE_DIRECTORY/main.json"
try_terminals \
  "xterm|xterm|xterm -geometry 80x25" \
  "urxvt|urxvt|urxvt -geometry 80x25 -e" \
  "st|st|st -g 80x25 -e" \
  "kitty|kitty|env LIBGL_ALWAYS_SOFTWARE=1 kitty -o remember_window_size=no -o initial_window_width=80c -o initial_window_height=25c"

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
