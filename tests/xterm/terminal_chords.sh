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
# How many times the end key's number stands there.
ends_shown() { numbers | grep -cx "$END" || true; }
ends_are() { [ "$(ends_shown)" = "$1" ]; }

# Types every chord in the terminal started last and checks what it gives: the
# PC's codes unless "chord=codes" in the arguments says otherwise (codes apart by
# commas; "chord=" for a chord that gives nothing; "chord=-" for one the terminal
# keeps and acts on, which is not typed). The box holds all their numbers
# without scrolling: each at most "0 133 48 ".
check_chords() {  # what [chord=codes...]
  local what=$1 chord codes code expected got ends=0
  shift
  declare -A differs=()
  for code in "$@"; do differs[${code%%=*}]=${code#*=}; done
  to_encryption_143
  for chord in "${CHORD_NAMES[@]}"; do
    [ "${differs[$chord]:-}" != - ] || continue
    codes=${PC[$chord]}
    [ -z "${differs[$chord]+set}" ] || codes=${differs[$chord]//,/ }
    expected=""
    for code in $codes; do expected+="$(cipher $E $N "$code") "; done
    keys "$chord"
    # Alt-[ is Esc and [: the next key must come later than the program waits for
    # the rest of a sequence, or it would end one.
    [ "$chord" != alt+bracketleft ] || wait_idle
    keys "$END_KEY"
    ends=$((ends + 1))
    poll "$what: $chord, then ~" ends_are "$ends"
    # What came between the last two ends.
    got=$(numbers | awk -v end="$END" -v n="$ends" '$0 == end { seen++; next } seen == n - 1 { printf "%s ", $0 }')
    if [ -n "${SURVEY:-}" ]; then
      echo "survey: $what: $chord: [$(for n in $got; do printf '%d ' $(cipher 7 143 "$n"); done)] (PC: $codes)"
    elif [ "$got" != "$expected" ]; then
      fail "$what: $chord must give [${codes}], so [${expected% }]; it showed [${got% }]"
    fi
  done
  keys Escape
  wait_text 'Нажмите'
  keys x
  wait_text '< Enter >'
  keys Left Return
  pass "$what: every chord as the table says"
}
