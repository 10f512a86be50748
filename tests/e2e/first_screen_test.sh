#!/bin/bash
# The first screen in a real terminal, its text and colours as the pane holds
# them, over the terminals and locales the program meets; then Right, the exit
# item and the terminal given back. Eight-colour terminals show the same colours,
# the C locale still gets UTF-8 (never blanks), and redirected standard streams
# leave the screen and keys on the terminal.
source "$(dirname "$0")/lib.sh" "$@"

# variant | name | TERM | env for the program | standard streams redirected | second screen
cases=(
  "xterm-256color|xterm-256color|xterm-256color||no|1"
  "c-locale|C locale|xterm-256color|LC_ALL=C LANG=C|no|1"
  "eight-colours|eight colours|xterm||no|1"
  "linux|the Linux console|linux||no|0"
  "redirected|redirected streams|xterm-256color||yes|1"
)

# Each case a test of its own under ctest; run by hand, the script plays all.
# variants: xterm-256color c-locale eight-colours linux redirected
for c in "${cases[@]}"; do
  IFS='|' read -r variant name term env redirected alternate <<<"$c"
  [ -z "${VEMO_VARIANT:-}" ] || [ "$variant" = "$VEMO_VARIANT" ] || continue
  new_server
  if [ "$redirected" = yes ]; then
    # shellcheck disable=SC2086  # the env words are separate assignments
    REDIRECT=1 start_pane "$term" $env
  else
    # shellcheck disable=SC2086
    start_pane "$term" $env
  fi
  wait_still '< Enter >'

  expect_eq "$name: menu row" "  Данные    Запуск    О программе    Выход  $(repeat █ 36)" "$(row 1)"
  shade=$(repeat ░ 80)
  for r in $(seq 2 24); do expect_eq "$name: row $r" "$shade" "$(row "$r")"; done
  expect_eq "$name: status line" " Выберите пункт меню и нажмите < Enter >" "$(row 25 | sed 's/ *$//')"

  # ANSI numbers: 0 black, 1 red, 2 green, 4 blue, 7 light gray.
  runs=$(colour_runs)
  expect_eq "$name: menu colours: black on green, black on gray, gray blocks" \
    "10:0/2 34:0/7 36:7/7" "$(sed -n 1p <<<"$runs")"
  for r in $(seq 2 24); do expect_eq "$name: shade colours row $r" "80:4/7" "$(sed -n "${r}p" <<<"$runs")"; done
  expect_eq "$name: status colours: red text, blue key name" "31:1/7 9:4/7" "$(sed -n 25p <<<"$runs")"
  expect_eq "$name: cursor hidden" 0 "$(pane_flag cursor_flag)"
  expect_eq "$name: second screen" "$alternate" "$(pane_flag alternate_on)"

  # Right moves the highlight, and only it.
  keys Right
  wait_for "10:0/7 10:0/2 24:0/7 36:7/7" menu_runs
  expect_eq "$name: shade untouched" "80:4/7" "$(colour_runs | sed -n 12p)"

  # At the exit item the blocks take its green background.
  keys Left Left
  wait_for "35:0/7 9:0/2 36:7/2" menu_runs  # the exit item
  keys Enter
  expect_eq "$name: exit status" 0 "$(wait_exit)"
  if [ "$alternate" = 1 ]; then
    expect_given_back
  else
    # No second screen to leave: the screen is cleared instead.
    wait_modes_noted
    expect_eq "$name: terminal modes" "$(cat "$WORK/stty.before")" "$(cat "$WORK/stty.after")"
    expect_eq "$name: cursor visible" 1 "$(pane_flag cursor_flag)"
    expect_eq "$name: the screen cleared" "" "$(capture | tr -d ' \n')"
  fi
  expect_eq "$name: nothing on standard error" "" "$(cat "$WORK/stderr")"
  if [ "$redirected" = yes ]; then
    expect_eq "$name: nothing of the screen on standard output" 0 "$(wc -c <"$WORK/stdout")"
  fi
  pass "first screen: $name"
done
