#!/bin/bash
# Where the program cannot draw its screen it says so in one line on standard
# error, ends with status 1 and leaves the terminal alone.
source "$(dirname "$0")/lib.sh" "$@"

for term in dumb no-such-terminal-here; do
  new_server
  start_pane "$term"
  expect_eq "TERM=$term: exit status" 1 "$(wait_exit)"
  wait_modes_noted
  expect_eq "TERM=$term: one line on standard error" 1 "$(wc -l <"$WORK/stderr")"
  grep -q "cursor" "$WORK/stderr" || fail "TERM=$term: says nothing of what it needs: $(cat "$WORK/stderr")"
  grep -q -- "$term" "$WORK/stderr" || fail "TERM=$term: does not name the terminal: $(cat "$WORK/stderr")"
  expect_eq "TERM=$term: terminal modes" "$(cat "$WORK/stty.before")" "$(cat "$WORK/stty.after")"
  expect_eq "TERM=$term: screen untouched" "marker-before-start" "$(capture | sed '/^$/d')"
  expect_eq "TERM=$term: no alternate screen" 0 "$(pane_flag alternate_on)"
  pass "TERM=$term refused"
done

# No controlling terminal at all: a new session, standard streams redirected.
status=0
setsid -w "$PROG" </dev/null >"$WORK/out" 2>"$WORK/err" || status=$?
expect_eq "no terminal: exit status" 1 "$status"
expect_eq "no terminal: one line on standard error" 1 "$(wc -l <"$WORK/err")"
grep -q "needs a terminal" "$WORK/err" || fail "no terminal: $(cat "$WORK/err")"
expect_eq "no terminal: nothing on standard output" 0 "$(wc -c <"$WORK/out")"
pass "no terminal refused"

# A TERM that no terminal has: the escape sequences in it reach no terminal, and
# one of any length is unknown.
long=$(repeat a 600)
for term in $'x\e[31mred\e]0;title\a' "$long"; do
  if [ "$term" = "$long" ]; then
    shown="a*600" says="TERM=$(repeat a 64)...;"
  else
    shown="x^[[31mred..." says='TERM=x\x1b[31mred\x1b]0;title\x07;'
  fi
  new_server
  start_pane "$term"
  expect_eq "TERM=$shown: exit status" 1 "$(wait_exit)"
  wait_modes_noted
  expect_eq "TERM=$shown: one line on standard error" 1 "$(wc -l <"$WORK/stderr")"
  grep -qF "unknown terminal type $says" "$WORK/stderr" || fail "TERM=$shown: $(cat -v "$WORK/stderr")"
  if LC_ALL=C grep -q $'[\x01-\x09\x0b-\x1f\x7f]' "$WORK/stderr"; then
    fail "TERM=$shown: control bytes on standard error: $(cat -v "$WORK/stderr")"
  fi
  expect_eq "TERM=$shown: screen untouched" "marker-before-start" "$(capture | sed '/^$/d')"
  pass "TERM=$shown refused as unknown"
done
