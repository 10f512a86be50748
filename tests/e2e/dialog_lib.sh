# Helpers for the end-to-end tests of the data dialog; source after lib.sh.

# The cipher number of one key code, worked out here rather than taken from the
# program: code to the power e modulo n, one multiplication at a time.
cipher() {  # e n code
  local kod=1 st
  for ((st = 1; st <= $1; st++)); do kod=$((kod * $3 % $2)); done
  printf '%d' "$kod"
}

# The text the dialog must write for a string of typed characters: "%d " each.
cipher_text() {  # e n text
  local out="" i code
  for ((i = 0; i < ${#3}; i++)); do
    printf -v code '%d' "'${3:i:1}"
    out+="$(cipher "$1" "$2" "$code") "
  done
  printf '%s' "$out"
}

# Colour runs as colour_runs gives them, but with the blanks at a row's end kept,
# so that a box's blank top row and its shadow can be seen.
full_runs() (
  capture() { tm capture-pane -p -N -t e2e "$@"; }
  colour_runs "$@"
)

# The dialog box's columns 1 to 39 (screen columns 20 to 58) of one box row, 1 to 7.
box_row() { capture -N | sed -n "$((8 + $1))p" | cut -c20-58 | sed 's/ *$//'; }

# Starts the pane with the program's standard streams redirected as $1 says,
# e.g. '> "$WORK/out.txt"'; exec keeps the pid the one the shell noted.
start_pane_redirected() {  # redirection
  local real=$PROG
  printf '#!/bin/bash\nexec "%s" %s\n' "$real" "$1" > "$WORK/redirected.sh"
  chmod +x "$WORK/redirected.sh"
  PROG="$WORK/redirected.sh"
  start_pane xterm-256color
  PROG=$real
}

# The blue screen, the light gray box at columns 20 to 58 and rows 9 to 15, and its
# black shadow one column right and one row down (rows above the box are blank cells
# that tmux reports without colours; how much of the blue right of the box it reports
# depends on what was drawn there, so that is left out).
expect_dialog_frame() {
  local runs r
  runs=$(full_runs bg | sed -E 's/ [0-9]+:4$//')
  expect_eq "box top row: blue, then the box" "19:4 39:7" "$(sed -n 9p <<<"$runs")"
  for r in 10 11 12 13 14 15; do
    expect_eq "box row $r: blue, the box, its shadow" "19:4 39:7 1:0" "$(sed -n "${r}p" <<<"$runs")"
  done
  expect_eq "shadow row under the box" "20:4 39:0" "$(sed -n 16p <<<"$runs")"
  expect_eq "blue below the shadow" "" "$(sed -n 17p <<<"$runs")"
}

# After a dialog: the backdrop with its short status line, then one key to the menu.
expect_backdrop_then_menu() {
  wait_still 'Нажмите < Enter >'
  local shade
  shade=$(repeat ░ 80)
  expect_eq "backdrop top row" "$shade" "$(row 1)"
  expect_eq "backdrop row 12" "$shade" "$(row 12)"
  expect_eq "backdrop row 24" "$shade" "$(row 24)"
  expect_eq "status line after the dialog" " Нажмите < Enter >" "$(row 25 | sed 's/ *$//')"
  expect_eq "cursor hidden on the backdrop" 0 "$(pane_flag cursor_flag)"
  keys z
  wait_still 'Выберите пункт меню'
}

# From the menu with the highlight on item $1: Right to the exit item, Enter, and the
# terminal as it was.
exit_from_menu() {  # highlighted item
  local i
  for ((i = $1; i < 3; i++)); do keys Right; done
  keys Enter
  expect_eq "exit status" 0 "$(wait_exit)"
  expect_terminal_given_back
  expect_eq "nothing on standard error" "" "$(cat "$WORK/stderr")"
}

# Polls until no row of the pane matches $1, then until the pane is still; bounded: 10 s.
wait_gone() {  # pattern
  local deadline=$((SECONDS + 10))
  while capture | grep -Eq -- "$1"; do
    [ "$SECONDS" -lt "$deadline" ] || fail "/$1/ still on the pane after 10 s"
    sleep 0.02
  done
  wait_still
}

# What the 39 by 7 box must hold once the encryption prompt stands on its row 2 and
# $1 has been written from its column 3 of row 3: each row wraps to the next, and
# writing past the bottom row moves every row up by one. Prints the rows, 1 to 7,
# without their trailing blanks.
box_after_writing() {  # text
  local blank cells i cursor=80
  blank=$(repeat ' ' 39)
  cells="$blank  Vvodite vash text dla shifrovaniya:  $blank$blank$blank$blank$blank"
  for ((i = 0; i < ${#1}; i++)); do
    if [ "$cursor" -eq 273 ]; then cells="${cells:39}$blank" cursor=234; fi
    cells="${cells:0:cursor}${1:i:1}${cells:cursor+1}"
    cursor=$((cursor + 1))
  done
  for ((i = 0; i < 7; i++)); do printf '%s\n' "${cells:i*39:39}" | sed 's/ *$//'; done
}
