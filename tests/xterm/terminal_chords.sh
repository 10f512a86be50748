# The chords of a PC keyboard, each typed and followed, once the program has
# taken it, by ~, whose number ends what the chord gave; checked against a table
# of what each terminal makes of them. Source after lib.sh and terminals.sh.
source "$HERE/chords_lib.sh"

# Each chord as xdotool names it, and the PC's codes for it (keypad 5 without
# Num Lock has none).
CHORD_NAMES=(alt+a alt+1 alt+bracketleft alt+Return ctrl+Return ctrl+Tab shift+Tab ctrl+BackSpace
             shift+F1 ctrl+F1 ctrl+Left F10 F11 KP_Begin)
declare -A PC=([alt+a]="0 30" [alt+1]="0 120" [alt+bracketleft]="0 26" [alt+Return]="0 28" [ctrl+Return]="10"
               [ctrl+Tab]="0 148" [shift+Tab]="0 15" [ctrl+BackSpace]="127" [shift+F1]="0 84"
               [ctrl+F1]="0 94" [ctrl+Left]="0 115" [F10]="0 68" [F11]="0 133" [KP_Begin]="")

# With 11 and 13: n = 143, e = 103; ~ (126) shows 48, which no other code below 143 does.
E=103 N=143 END_KEY=asciitilde END=$(cipher 103 143 126)

# The numbers of the box's rows below the prompt, as words.
numbers() { screen_text | sed -n '11,15p' | cut -c20-58 | tr -d '\n' | tr -s ' ' '\n' | grep -x '[0-9][0-9]*'; }

# Waits until the box shows ENDS numbers of ~ and COUNT numbers after the last:
# what was typed so far has been taken, in a terminal that gives the chord last
# typed what the table says. The screen is read as it is, since what it shows
# tells when to go on. Bounded as a poll is; then the check of every chord says
# what came.
taken() {  # ends count
  local deadline=$((SECONDS + ${POLL_SECONDS:-10}))
  until UNSETTLED=1 numbers | awk -v end="$END" -v ends="$1" -v count="$2" \
          '$0 == end { n++; next } n == ends { after++ } END { exit !(n >= ends && after >= count) }'; do
    [ "$SECONDS" -lt "$deadline" ] || return 0
    sleep 0.05
  done
}

# Types every chord in the terminal started last, each followed by ~, in one go,
# and checks what each gives, read from one screen: the PC's codes unless
# "chord=codes" in the arguments says otherwise (codes apart by commas; "chord="
# for a chord that gives nothing; "chord=-" for one the terminal keeps and acts
# on, which is not typed). The box holds all their numbers without scrolling:
# each at most "0 133 48 ".
check_chords() {  # what [chord=codes...]
  local what=$1 chord codes code i typed=() wanted=() expected=() batch=() shown="" ends got
  shift
  declare -A differs=()
  for code in "$@"; do differs[${code%%=*}]=${code#*=}; done
  to_encryption_143
  for chord in "${CHORD_NAMES[@]}"; do
    [ "${differs[$chord]:-}" != - ] || continue
    codes=${PC[$chord]}
    [ -z "${differs[$chord]+set}" ] || codes=${differs[$chord]//,/ }
    typed+=("$chord") wanted+=("$codes") expected+=("")
    for code in $codes; do expected[-1]+="$(cipher $E $N "$code") "; done
    batch+=("$chord")
    # Alt-[ is Esc and [: the next key must come once the program has taken it,
    # when its wait for the rest of a sequence is over, or it would end one.
    if [ "$chord" = alt+bracketleft ]; then
      keys "${batch[@]}"
      taken "$((${#typed[@]} - 1))" "$(wc -w <<<"${expected[-1]}")"
      batch=()
    fi
    batch+=("$END_KEY")
  done
  keys "${batch[@]}"
  # Every ~ shown, within the poll's bound (10 s, for what takes well under 1 s);
  # more of them than were typed fails at once.
  local deadline=$((SECONDS + ${POLL_SECONDS:-10}))
  until shown=$(numbers || true) ends=$(grep -cx "$END" <<<"$shown" || true) && [ "$ends" = "${#typed[@]}" ]; do
    [ "$ends" -lt "${#typed[@]}" ] && [ "$SECONDS" -lt "$deadline" ] ||
      fail "$what: ${#typed[@]} chords (${typed[*]}), each then ~ ($END), show [$(tr '\n' ' ' <<<"$shown")]"
    sleep 0.05
  done
  # What came before each end, the chord's numbers.
  local -a gives=()
  mapfile -t gives < <(awk -v end="$END" '$0 == end { print line; line = ""; next } { line = line $0 " " }' <<<"$shown")
  local wrong=""
  for i in "${!typed[@]}"; do
    chord=${typed[i]} got=${gives[i]}
    if [ -n "${SURVEY:-}" ]; then
      echo "survey: $what: $chord: [$(for n in $got; do printf '%d ' $(cipher 7 143 "$n"); done)] (PC: ${wanted[i]})"
    elif [ "$got" != "${expected[i]}" ]; then
      wrong+="; $chord must give [${wanted[i]}], so [${expected[i]% }]; it showed [${got% }]"
    fi
  done
  [ -z "$wrong" ] || fail "$what: ${wrong#; }"
  keys Escape
  wait_text 'Нажмите'
  keys x
  wait_text '< Enter >'
  keys Left Return
  pass "$what: every chord as the table says"
}
