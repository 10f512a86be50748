#!/bin/bash
# A thousand random keys at once, at the menu and while encrypting: the program
# keeps answering and its screen stays its own. At the menu no Enter is sent (nor
# an Esc, which with the bytes after it could make one); while encrypting no Esc,
# so that the stage is not left. Each stage is a test of its own under ctest; run
# by hand, the script plays both, the bursts alike.
# variants: menu encryption
source "$(dirname "$0")/lib.sh" "$@"
source "$(dirname "$0")/dialog_lib.sh"

RANDOM=${VEMO_SEED:-4242}
echo "seed ${VEMO_SEED:-4242}"

# Complete sequences of keys the decoder knows: arrows, Home, F1, Del, F5, Ins.
sequences=(1b5b41 1b5b42 1b5b43 1b5b44 1b5b48 1b4f50 1b5b337e 1b5b31357e 1b5b327e)

# $1 tokens of random bytes and sequences, as hex words for send-keys -H, into
# the array burst. With "cut", also CSI sequences cut short by the next byte.
# RANDOM is drawn here alone, never in a subshell (which draws from a seed of its
# own), so that the seed gives the same bursts again; and no byte costs a fork.
bursts=0
make_burst() {
  local n=$1 cut=${2:-} i b
  bursts=$((bursts + 1))
  burst=()
  for ((i = 0; i < n; i++)); do
    case $((RANDOM % 8)) in
      0) burst+=(${sequences[RANDOM % ${#sequences[@]}]}) ;;
      1) [ "$cut" = cut ] && printf -v b '%02x' $((0x30 + RANDOM % 10)) && burst+=(1b 5b "$b") ;;
      *)
        b=$((RANDOM % 256))
        # Never Enter (CR, LF) nor a lone Esc.
        while [ "$b" = 13 ] || [ "$b" = 10 ] || [ "$b" = 27 ]; do b=$((RANDOM % 256)); done
        printf -v b '%02x' "$b"
        burst+=("$b")
        ;;
    esac
  done
  burst=(${burst[@]})  # one byte a word
  local words=()
  for b in "${burst[@]}"; do
    while [ ${#b} -gt 0 ]; do words+=("${b:0:2}"); b=${b:2}; done
  done
  burst=("${words[@]}")
}

send_burst() {
  local i
  for ((i = 0; i < ${#burst[@]}; i += 250)); do
    keys -H "${burst[@]:i:250}"
  done
}

# Which menu item is lit, from the menu row's colours.
lit_item() {
  case $(colour_runs | sed -n 1p) in
    "10:0/2 34:0/7 36:7/7") echo 0 ;;
    "10:0/7 10:0/2 24:0/7 36:7/7") echo 1 ;;
    "20:0/7 15:0/2 9:0/7 36:7/7") echo 2 ;;
    # The blocks keep the last item's background.
    "35:0/7 9:0/2 36:7/2") echo 3 ;;
    *) fail "the menu row is not the menu's: $(colour_runs | sed -n 1p)" ;;
  esac
}

burst_at_menu() {
  start_pane xterm-256color
  wait_still '< Enter >'
  first=$(capture | sed -n '2,25p'; colour_runs | sed -n '2,25p')

  make_burst 1000 cut
  send_burst
  wait_keys_taken
  wait_still '< Enter >'
  expect_eq "the menu row's text" "  Данные    Запуск    О программе    Выход  $(repeat █ 36)" "$(row 1)"
  expect_eq "the backdrop and status line" "$first" "$(capture | sed -n '2,25p'; colour_runs | sed -n '2,25p')"
  lit=$(lit_item)
  keys Right
  wait_for $(((lit + 1) % 4)) lit_item  # Right after the burst
  pass "burst at the menu (item $lit lit after it)"

  # Into the dialog: from the lit item to the data item. Ctrl-D at its first
  # prompt leads back to the menu, on the data item.
  for ((i = (lit + 1) % 4; i != 0; i = (i + 1) % 4)); do keys Right; done
  keys Enter
  wait_still 'Vvedite pervoe chislo:'
  keys C-d
  expect_backdrop_then_menu
  exit_from_menu 0
}

burst_while_encrypting() {
  # The second burst of the seed, as when both stages run in one go.
  [ "$bursts" = 1 ] || make_burst 1000 cut
  start_pane xterm-256color
  open_dialog
  to_encryption
  outside=$(capture | sed -n '1,8p;16,25p')

  make_burst 1000
  send_burst
  wait_keys_taken
  wait_still
  # The numbers stay in the box: columns 20 to 58 of rows 9 to 15, the rest as it was.
  expect_eq "outside the box" "$outside" "$(capture | sed -n '1,8p;16,25p')"
  for r in $(seq 9 15); do
    line=$(row "$r")
    expect_eq "row $r left of the box" "$(repeat ' ' 19)" "${line:0:19}"
    [[ ${line:19:39} =~ ^[-0-9\ ]*$ ]] || fail "row $r: not numbers in the box: [${line:19:39}]"
    expect_eq "row $r right of the box" "" "$(sed 's/ *$//' <<<"${line:58}")"
  done
  # Enough numbers to fill the box: its rows scrolled the prompt away.
  if capture | grep -q Vvodite; then fail "the box did not fill up and scroll"; fi
  # Blue, the box's gray, the shadow's black; tmux leaves out trailing cells erased
  # in place, so the gray may read shorter and the shadow be missing.
  for r in $(seq 10 15); do
    runs=$(colour_runs bg | sed -n "${r}p")
    [[ $runs =~ ^19:4\ ([0-9]+):7(\ 1:0)?$ ]] && [ "${BASH_REMATCH[1]}" -le 39 ] ||
      fail "row $r: the box's colours: [$runs]"
  done

  # A known key has its known effect: a (97) is 4 with n = 33, e = 7.
  keys a
  wait_keys_taken
  wait_still
  cx=$(pane_flag cursor_x) cy=$(pane_flag cursor_y)
  # The box's text as one string up to the cursor (0-based pane coordinates): the
  # number may have wrapped or scrolled onto the row above.
  box=""
  for r in $(seq 9 15); do
    line=$(row "$r")
    box+=$(printf '%-39s' "${line:19:39}")
  done
  box=${box:0:$(((cy - 8) * 39 + cx - 19))}
  [[ $box =~ (^|\ )4\ $ ]] || fail "the last number is not 4: [${box: -40}]"
  leave_dialog_and_exit
  expect_eq "exit status" 0 "$(wait_exit)"
  expect_given_back
  expect_none_left
  pass "burst while encrypting"
}

for variant in $(test_variants); do
  case $variant in
    menu) burst_at_menu ;;
    encryption) new_server; burst_while_encrypting ;;
    *) fail "no stage $variant" ;;
  esac
done
