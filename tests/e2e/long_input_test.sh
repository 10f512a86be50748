#!/bin/bash
# Standard input of 200 MB on one line, streamed through a pipe: a number of 200 MB
# of digits, a number then 200 MB of blanks, and 200 MB of letters (no number, so
# its line is dropped). The dialog reads through each in bounded memory and time,
# then, with the input at its end, closes with the data still missing.
source "$(dirname "$0")/lib.sh" "$@"

size=200000000
# Sanitizers shadow memory and keep freed blocks: only the growth counts there.
sanitized=0
if built_with_sanitizers; then sanitized=1; fi

# Each input a test of its own under ctest, each reading for a second (ten under
# the sanitizers); run by hand, the script plays all three.
# variants: digits blanks letters
declare -A filters=([digits]="tr '\\0' 7" [blanks]="{ printf '3 '; tr '\\0' ' '; }" [letters]="tr '\\0' q")
for name in $(test_variants); do
  filter=${filters[$name]}
  new_server
  start_pane_fed "head -c $size /dev/zero | $filter" xterm-256color
  wait_still '< Enter >'
  pid=$(program_pid)
  base=$(peak_rss_kb "$pid")
  started=$SECONDS
  keys Enter
  # About a second here, ten under the sanitizers.
  wait_text_within 25 'Нажмите'
  peak=$(peak_rss_kb "$pid")
  echo "$name: peak resident memory $peak kB (at the menu $base kB), $((SECONDS - started)) s"
  [ $((peak - base)) -lt 4096 ] || fail "$name: memory grew by $((peak - base)) kB while reading"
  if [ "$sanitized" = 0 ]; then
    [ "$peak" -lt 16384 ] || fail "$name: peak resident memory $peak kB"
  fi
  # The input is spent: the data is still missing.
  keys x
  wait_still '< Enter >'
  keys Right Enter
  wait_still 'Отсутствуют данные'
  keys x
  wait_still '< Enter >'
  keys Right Right Enter
  expect_eq "$name: exit status" 0 "$(wait_exit)"
  expect_given_back
  expect_none_left
  pass "$name"
done
