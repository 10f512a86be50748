#!/bin/bash
# Where the program cannot draw its screen it says so in one line on standard
# error, ends with status 1 and leaves the terminal alone.
source "$(dirname "$0")/lib.sh" "$@"

# Starts the pane with TERM=$1 and expects it refused: status 1, one line on
# standard error, the terminal untouched. $2 names the case in messages.
expect_refused() {  # term, shown
  new_server
  start_pane "$1"
  expect_eq "TERM=$2: exit status" 1 "$(wait_exit)"
  wait_modes_noted
  expect_eq "TERM=$2: one line on standard error" 1 "$(wc -l <"$WORK/stderr")"
  expect_eq "TERM=$2: terminal modes" "$(cat "$WORK/stty.before")" "$(cat "$WORK/stty.after")"
  expect_eq "TERM=$2: screen untouched" "marker-before-start" "$(capture | sed '/^$/d')"
  expect_eq "TERM=$2: no alternate screen" 0 "$(pane_flag alternate_on)"
}

for term in dumb no-such-terminal-here; do
  expect_refused "$term" "$term"
  grep -q "cursor" "$WORK/stderr" || fail "TERM=$term: says nothing of what it needs: $(cat "$WORK/stderr")"
  grep -q -- "$term" "$WORK/stderr" || fail "TERM=$term: does not name the terminal: $(cat "$WORK/stderr")"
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
  expect_refused "$term" "$shown"
  grep -qF "unknown terminal type $says" "$WORK/stderr" || fail "TERM=$shown: $(cat -v "$WORK/stderr")"
  if LC_ALL=C grep -q $'[\x01-\x09\x0b-\x1f\x7f]' "$WORK/stderr"; then
    fail "TERM=$shown: control bytes on standard error: $(cat -v "$WORK/stderr")"
  fi
  pass "TERM=$shown refused as unknown"
done
