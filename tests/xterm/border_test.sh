#!/bin/bash
# In a window larger than 80x25 the picture stands in the middle, offset by half
# the spare columns and rows (rounded down), and all around it is black, as a
# VGA monitor's border: on the menu, behind the blue dialog and the magenta
# about box, and after the window is made larger while the program runs.
source "$(dirname "$0")/lib.sh" "$@"

OX=0 OY=0
place() { OX=$(((COLS - 80) / 2)) OY=$(((ROWS - 25) / 2)); }

# True when the last screenshot shows the border black all round (every pixel
# of the cells left, right, above and below the picture, where there are any)
# and the picture's top-left and bottom-right cells have the backgrounds given
# (PC numbers). One sampling process for all of it.
framed() {  # top-left bottom-right
  local areas=() area bounds queries=() lines i
  for area in "1 1 $OX $ROWS" "$((OX + 81)) 1 $COLS $ROWS" "$((OX + 1)) 1 $((OX + 80)) $OY" \
              "$((OX + 1)) $((OY + 26)) $((OX + 80)) $ROWS"; do
    read -r -a bounds <<<"$area"
    [ "${bounds[0]}" -gt "${bounds[2]}" ] || [ "${bounds[1]}" -gt "${bounds[3]}" ] || areas+=("area $area")
  done
  queries=("${areas[@]}" "cell $((OX + 1)) $((OY + 1))" "cell $((OX + 80)) $((OY + 25))")
  mapfile -t lines < <(printf '%s\n' "${queries[@]}" | pixels)
  for ((i = 0; i < ${#areas[@]}; i++)); do
    [[ ${lines[i]:-} =~ ^000000:[0-9]+$ ]] || return 1
  done
  is_vga "${lines[i]%%:*}" "$1" && is_vga "${lines[i + 1]%%:*}" "$2"
}

expect_framed() {  # what top-left bottom-right
  local what=$1
  shift
  POLL_SECONDS=5 poll "$what: the picture at $((OX + 1)),$((OY + 1)) of ${COLS}x$ROWS in a black border" \
    wait_framed "$@"
  pass "$what: the picture at $((OX + 1)),$((OY + 1)) of ${COLS}x$ROWS, in a black border"
}
wait_framed() { shot && framed "$@"; }

# Started larger, and made larger while it runs: each starts one xterm; ctest
# runs each as a test of its own. Run by hand, the script plays both.
# variants: larger resized
for variant in $(test_variants); do
  if [ "$variant" = larger ]; then
    XTERM_TN=xterm-256color start_xterm 100x31
    place
    wait_text '< Enter >'
    # The menu: the chosen item green at the top left, the status line light gray.
    expect_framed "menu" 2 7
    open_dialog
    # The dialog clears the picture blue; the border stays black.
    expect_framed "dialog" 1 1
    close_dialog
    open_about
    expect_framed "about box" 5 5
  else
    # Larger while it runs, to an odd size: the offsets round down.
    XTERM_TN=xterm-256color start_xterm 80x25
    wait_text '< Enter >'
    resize_xterm 101x32
    place
    expect_framed "menu, the window made larger" 2 7
    open_dialog
    expect_framed "dialog, the window made larger" 1 1
  fi
done
