# The chords a PC keyboard has and a plain terminal does not send apart, typed in
# the encryption stage; source after lib.sh.
source "$HERE/../e2e/dialog_lib.sh"

# Each chord as xdotool names it, and the codes a PC gives for it: an extended
# key is 0 and its scan code.
CHORDS=(
  "alt+a|0 30"
  "alt+1|0 120"
  "alt+bracketleft|0 26"
  "ctrl+Return|10"
  "ctrl+Tab|0 148"
  "shift+Tab|0 15"
  "ctrl+BackSpace|127"
)

# From the first prompt: 3 and 11, the key line, a key; ends at the encryption
# prompt (n = 33, e = 7: every cipher number fits the numbers' row).
to_encryption() {
  type_text 3
  keys Return
  wait_text 'Vvedite vtoroe chislo:'
  type_text 11
  keys Return
  wait_text 'n=33, d=3, e=7'
  keys space
  wait_text 'Vvodite vash text dla shifrovaniya:'
}

# The numbers' row (row 11 of the screen) after its indent.
numbers_row() { row 11 | sed 's/^ *//; s/ *$//'; }

# Types each chord but those named in $@ (xdotool names) and checks that the
# numbers' row grows by the cipher numbers of their codes. The chords go in one
# go, but for Alt-[: it is Esc and [, which the program takes once it has waited
# for the rest of a sequence, so the row must show it before the next key comes.
# Each wait has the poll's bound (10 s, for what takes well under 1 s).
type_chords() {  # what [left-out chord...]
  local what=$1 chord name codes code gives expected="" batch=() typed=""
  shift
  for chord in "${CHORDS[@]}"; do
    name=${chord%%|*} codes=${chord#*|} gives=""
    if [[ " $* " == *" $name "* ]]; then continue; fi
    for code in $codes; do gives+="$(cipher 7 33 "$code") "; done
    expected+=$gives typed+="; $name: $codes, so ${gives% }" batch+=("$name")
    if [ "$name" = alt+bracketleft ]; then
      keys "${batch[@]}"
      batch=()
      chords_shown "$what" "${expected% }" "${typed#; }" as-drawn
    fi
  done
  [ "${#batch[@]}" = 0 ] || keys "${batch[@]}"
  chords_shown "$what" "${expected% }" "${typed#; }"
  pass "$what: every chord gives its PC codes"
}
# A row that is no beginning of the expected one will not become it: that fails at once.
# With as-drawn, the row is read as it is, not once the program has settled: a
# row caught while it is drawn is still a beginning of the expected one, and the
# check after the last chords is made settled, which sees any code too many.
chords_shown() {  # what expected-row chords-typed [as-drawn]
  local deadline=$((SECONDS + ${POLL_SECONDS:-10})) shown unsettled=""
  [ "${4:-}" != as-drawn ] || unsettled=1
  until shown=$(UNSETTLED=$unsettled numbers_row) && [ "$shown" = "$2" ]; do
    [[ "$2" == "$shown"* ]] && [ "$SECONDS" -lt "$deadline" ] ||
      fail "$1: the chords must give [$3]; the row reads [$shown]"
    sleep 0.05
  done
}

# The modes named, as the terminal answered before the program and after it.
expect_modes_back() {  # what mode...
  local what=$1 mode before after
  shift
  for mode in "$@"; do
    before=$(mode_reply before "$mode") after=$(mode_reply after "$mode")
    [ -n "$before" ] || fail "$what: the terminal did not answer for $mode"
    expect_eq "$what: $mode after the end" "$before" "$after"
  done
  pass "$what: $* as they were"
}

# From the encryption stage: Esc ends the dialog, a key on the backdrop, then
# Left to the exit item (the menu reopens on the data item) and Enter.
leave_by_exit() {
  keys Escape
  wait_text 'Нажмите'
  keys x
  wait_text '< Enter >'
  keys Left Return
  expect_eq "status after the exit item" 0 "$(wait_exit)"
}
