#!/bin/bash
# A flood of 4 MB of keys, poured in while the dialog waits on a silent pipe, or
# pasted during the dialog's opening animation: Ctrl-C sent after it ends the
# program within a second, and memory stays as it was before the flood.
source "$(dirname "$0")/lib.sh" "$@"

now_ms() { date +%s%3N; }
# Under the sanitizers the program takes keys ten times slower: the paste into
# the animation is then still being read at the prompt, so a quarter of it.
bound_ms=1000 flood_bytes=4194304
if built_with_sanitizers; then bound_ms=4000 flood_bytes=1048576; fi
head -c "$flood_bytes" /dev/zero | tr '\0' x > "$WORK/flood"
mkfifo "$WORK/silent"

# The program starts only once $WORK/go appears, its standard input as $1 says.
start_held() {
  new_server
  rm -f "$WORK/go"
  start_pane_wrapped "while [ ! -f '$WORK/go' ]; do sleep 0.02; done; exec \"\$VEMO_REAL\" $1" xterm-256color
  : > "$WORK/go"
}

# Sends Ctrl-C, then follows the program's peak memory until it ends; prints the
# time it took in ms and the last peak seen in kB.
interrupt_and_follow() {
  local pid peak=0 now sent
  pid=$(program_pid)
  peak=$(peak_rss_kb "$pid")
  sent=$(now_ms)
  keys C-c
  while [ ! -f "$WORK/status" ]; do
    now=$(peak_rss_kb "$pid" 2>/dev/null) || now=""
    [ -z "$now" ] || peak=$now
    [ $(($(now_ms) - sent)) -lt 10000 ] || fail "Ctrl-C did not end the program within 10 s"
    sleep 0.01
  done
  echo "$(($(now_ms) - sent)) $peak"
}

expect_quick_and_flat() {  # what, ms and kB, kB before the flood[, ms the program pauses first]
  local took=${2% *} peak=${2#* } paused=${4:-0}
  [ "$took" -lt $((bound_ms + paused)) ] || fail "$1: Ctrl-C took $took ms"
  [ $((peak - $3)) -lt 1024 ] || fail "$1: peak memory $peak kB, $3 kB before the flood"
  expect_eq "$1: exit status (128 + SIGINT)" 130 "$(cat "$WORK/status")"
  expect_given_back
  pass "$1: Ctrl-C ended it in $took ms, peak memory $peak kB ($3 kB before)"
}

# Each flood is measured against the same program's peak just before it, where
# a quiet run would stand.
# variants: pipe animation
for variant in $(test_variants); do
  case $variant in
    pipe)
      start_held "< '$WORK/silent'"
      exec 3<> "$WORK/silent"
      open_dialog
      quiet_kb=$(peak_rss_kb "$(program_pid)")
      tm load-buffer -b flood "$WORK/flood"
      tm paste-buffer -d -b flood -t e2e
      expect_quick_and_flat "a flood while waiting on a pipe" "$(interrupt_and_follow)" "$quiet_kb"
      exec 3>&-
      ;;
    animation)
      # A paste into the opening animation: the keys go to the first prompt, whose
      # line holds 127 characters; the interrupt is taken there.
      start_held ""
      wait_still '< Enter >'
      quiet_kb=$(peak_rss_kb "$(program_pid)")
      tm load-buffer -b flood "$WORK/flood"
      keys Enter
      tm paste-buffer -d -b flood -t e2e
      # The interrupt waits for the animation's 900 ms of pauses (20 frames 45 ms
      # apart) to end: the second is counted from there. Ctrl-C came some 905 ms
      # after it was sent, where the bound without the pauses was 1000.
      expect_quick_and_flat "a paste during the animation" "$(interrupt_and_follow)" "$quiet_kb" 900
      ;;
    *) fail "no such variant: $variant" ;;
  esac
done
