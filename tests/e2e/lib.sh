# Shared helpers for the end-to-end tests: the built program in a private tmux
# server, in one pane of 80x25, read back with capture-pane.
# Usage from a test: source lib.sh "$prog" "$capture_cells"
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

PROG=$(realpath "$1")
CELLS=${2:+$(realpath "$2")}
WORK=$(mktemp -d "${TMPDIR:-/tmp}/vemo-e2e.XXXXXX")
SOCKET="vemo-$$"
LAST=""
# The pane's terminal and its number, asked of tmux once a pane.
PANE_TTY="" PANE_TTY_NR=""
# tmux itself needs a UTF-8 locale to read the pane's characters back.
export LC_ALL=C.UTF-8
unset TMUX

tm() { tmux -L "$SOCKET" -f /dev/null "$@"; }

cleanup() {
  tm kill-server >/dev/null 2>&1 || true
  # tmux leaves its sockets behind: this test's first and every one new_server took.
  rm -f "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/vemo-$$" "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/vemo-$$-"*
  rm -rf "$WORK"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  local now
  # The last pane wait_still read, its colours taken out, where tmux is gone.
  now=$(capture 2>/dev/null) || now=$(printf '%s\n' "$LAST" | sed 's/\x1b\[[0-9;:]*m//g')
  if [ -n "$now" ]; then
    echo "--- the pane:" >&2
    printf '%s\n' "$now" >&2
  fi
  exit 1
}

# Starts the pane: a shell with job control, as a user's shell has, prints a marker,
# notes the terminal's modes, runs the program (its pid in $WORK/pid, its stderr in
# $WORK/stderr), then notes its exit status and the modes again. When the program
# stops, the shell notes the modes in $WORK/stty.stopped, creates $WORK/stopped and
# brings it back to the foreground once $WORK/resume appears.
# With REDIRECT set, the program's standard input is /dev/null and its standard
# output $WORK/stdout. $1: TERM for the pane; the rest: env assignments for the program.
start_pane() {
  local term=$1
  shift
  PANE_TTY=""
  cat > "$WORK/run.sh" <<'SCRIPT'
cd "$1"; shift
set -m
# A shell whose child dies by SIGINT would end itself too, as after Ctrl-C.
trap : INT QUIT
printf "marker-before-start\n"
stty -g > stty.before
if [ -n "${REDIRECT:-}" ]; then
  env "$@" sh -c 'echo $$ > pid; read -r s < /proc/$$/stat; echo "$s" > pid.stat; exec "$0"' "$PROG" < /dev/null > stdout 2> stderr
else
  env "$@" sh -c 'echo $$ > pid; read -r s < /proc/$$/stat; echo "$s" > pid.stat; exec "$0"' "$PROG" 2> stderr
fi
status=$?
# Stopped by SIGSTOP, SIGTSTP, SIGTTIN or SIGTTOU.
while [ "$status" -ge 147 ] && [ "$status" -le 150 ]; do
  stty -g > stty.stopped
  : > stopped
  while [ ! -f resume ]; do sleep 0.02; done
  rm -f resume stopped
  fg > /dev/null
  status=$?
done
echo "$status" > status.part; mv status.part status
stty -g > stty.after
exec sleep 600
SCRIPT
  tm new-session -d -s e2e -x 80 -y 25 \; set-option -g default-terminal xterm-256color \; \
    set-option -g status off \; set-option -g window-size manual \; \
    respawn-pane -k -t e2e \
    "env PROG='$PROG' TERM='$term' REDIRECT='${REDIRECT:-}' bash --norc --noprofile '$WORK/run.sh' '$WORK' $*"
  local size
  size=$(tm display-message -p -t e2e '#{pane_width}x#{pane_height}')
  [ "$size" = "80x25" ] || fail "the pane is $size, not 80x25"
}

capture() { tm capture-pane -p -t e2e "$@"; }
pane_flag() { tm display-message -p -t e2e "#{$1}"; }
keys() { tm send-keys -t e2e "$@"; }

# Notes the pane's terminal in PANE_TTY and its number, as /proc/PID/stat numbers
# a controlling terminal, in PANE_TTY_NR: asked of tmux once a pane.
know_pane_tty() {
  [ -z "$PANE_TTY" ] || return 0
  local dev=()
  PANE_TTY=$(pane_flag pane_tty) || return 1
  read -ra dev <<<"$(stat -c '0x%t 0x%T' "$PANE_TTY")" || return 1
  PANE_TTY_NR=$(((dev[1] & 0xff) | (dev[0] << 8) | ((dev[1] & ~0xff) << 12)))
}

# Whether the program waits for a key with no end (ppoll, syscall 271, with no
# timeout) on the pane's own terminal, and that terminal holds nothing either
# way: no key unread, no output that tmux has not taken. Its screen is then what
# the pane shows until tmux sends it something.
program_waits_for_key() {
  local pid call=() stat
  read -r pid 2>/dev/null < "$WORK/pid" || return 1
  read -ra call 2>/dev/null < "/proc/$pid/syscall" || return 1
  [ "${call[0]:-}" = 271 ] && [ "${call[3]:-}" = 0x0 ] || return 1
  know_pane_tty || return 1
  read -r stat 2>/dev/null < "/proc/$pid/stat" || return 1
  read -ra stat <<<"${stat##*) }"
  [ "${stat[4]:-}" = "$PANE_TTY_NR" ] || return 1
  [ "$(perl -e 'open(F, "<", $ARGV[0]) or exit 1; $i = $o = pack("i", 0);
                ioctl(F, 0x541B, $i) && ioctl(F, 0x5411, $o) or exit 1;
                print unpack("i", $i) + unpack("i", $o)' "$PANE_TTY" 2>/dev/null)" = 0 ]
}

# Polls until the pane has not changed for a few reads in a row and, when given,
# the plain text matches the extended regular expression $1. Bounded: 10 s.
# With a pattern, one read does once the program waits for a key with nothing
# left to take or to show, seen before the read: tmux has drawn all the program
# wrote, and the pane cannot change before the next key.
wait_still() {
  local pattern=${1:-} previous="" same=0 now plain
  local deadline=$((SECONDS + 10))
  while [ "$SECONDS" -lt "$deadline" ]; do
    if [ -n "$pattern" ] && program_waits_for_key; then
      plain=$(capture)
      if printf '%s\n' "$plain" | grep -Eq -- "$pattern"; then return 0; fi
    fi
    now=$(capture -e)
    LAST=$now
    if [ "$now" = "$previous" ]; then
      same=$((same + 1))
    else
      same=0
      previous=$now
    fi
    if [ "$same" -ge 3 ]; then
      if [ -z "$pattern" ]; then return 0; fi
      plain=$(capture)
      if printf '%s\n' "$plain" | grep -Eq -- "$pattern"; then return 0; fi
    fi
    sleep 0.02
  done
  fail "the pane did not settle${pattern:+ on /$pattern/} within 10 s"
}

# Polls until the command (and its arguments) prints `expected`; bounded: 10 s.
# For a step whose end state is known: stillness alone passes a merely slow program.
wait_for() {  # expected command...
  local expected=$1 now deadline=$((SECONDS + 10))
  shift
  while now=$("$@"); [ "$now" != "$expected" ]; do
    [ "$SECONDS" -lt "$deadline" ] || fail "$* read [$now], not [$expected], for 10 s"
    sleep 0.02
  done
}

# The colour runs of the menu row.
menu_runs() { colour_runs | sed -n 1p; }
# The pane's characters without blanks and line ends: empty for a cleared screen.
pane_squeezed() { capture | tr -d ' \n'; }



# Bytes waiting in the pane's terminal for the program to read (FIONREAD).
queued_input() { tty_queued "$(pane_flag pane_tty)"; }

# Waits until the program has taken in every key sent: nothing left in the
# terminal and the program asleep in poll, at three looks 0.1 s apart; or at two
# looks 0.02 s apart when it waits for a key with no timeout (tmux has written
# the keys into the terminal by the time send-keys returns). A still screen
# alone is not enough: a slow program may chew on keys that change nothing.
wait_keys_taken() {
  local pid calm=0 idle=0 deadline=$((SECONDS + 30))
  pid=$(program_pid)
  know_pane_tty || fail "no pane to send keys to"
  while [ "$SECONDS" -lt "$deadline" ]; do
    if program_waits_for_key; then
      idle=$((idle + 1))
      [ "$idle" -lt 2 ] || return 0
      sleep 0.02
      continue
    fi
    idle=0
    if [[ $(cat "/proc/$pid/wchan" 2>/dev/null) == *poll* ]] && [ "$(tty_queued "$PANE_TTY")" = 0 ]; then
      calm=$((calm + 1))
      [ "$calm" -lt 3 ] || return 0
    else
      calm=0
    fi
    sleep 0.1
  done
  fail "the program did not take in the keys sent"
}

# One row of the pane, 1-based, as plain text.
row() { capture | sed -n "${1}p"; }
# One row with its colours, 1-based.
row_e() { capture -e | sed -n "${1}p"; }

repeat() { local s="" i; for ((i = 0; i < $2; i++)); do s+=$1; done; printf '%s' "$s"; }


# Reads captured rows with their colour escapes through the terminal emulator and
# prints one word a cell: "fg/bg" with ANSI colour numbers (0-15) or d for the
# terminal's default; with "blanks", _/bg for a blank; with "visible", a blank's
# background alone, else its character, b when bold, and fg/bg.
read_cells() {  # [visible|blanks]
  [ -n "$CELLS" ] || fail "reading colours needs capture_cells, the second argument of lib.sh"
  "$CELLS" "$@"
}

# The pane's colours, one line a row, one fg/bg word a cell. Trailing blanks are not listed.
pane_cells() { capture -e | read_cells; }

# Runs of equal colours in each row: count:fg/bg. The foreground of a blank cannot
# be seen (and terminals erase blanks with none), so a blank joins the run of its
# background on either side; a run of blanks alone shows "_" for its foreground.
# With "bg", backgrounds only.
colour_runs() {  # [bg]
  # In awk: a shell loop over the 2000 cells took a quarter of a second a look.
  capture -e | read_cells blanks | awk -v mode="${1:-}" '
    function run() { return mode == "bg" ? n ":" run_bg : n ":" run_fg "/" run_bg }
    {
      out = ""; run_fg = ""; run_bg = ""; n = 0
      for (i = 1; i <= NF; i++) {
        fg = $i; sub(/\/[^\/]*$/, "", fg)
        bg = $i; sub(/^[^\/]*\//, "", bg)
        if (mode == "bg") fg = "_"
        if (run_bg != "" && bg == run_bg && (fg == "_" || run_fg == "_" || fg == run_fg)) {
          n++
          if (fg != "_") run_fg = fg
        } else {
          if (run_bg != "") out = out run() " "
          run_fg = fg; run_bg = bg; n = 1
        }
      }
      if (run_bg != "") out = out run()
      print out
    }'
}

# What can be seen: the text and the colour runs. Two ways of drawing the same
# screen can leave different escapes in a capture, so compare this instead.
screen_state() { capture; colour_runs; }

# The colours of one cell: row and column from 1.
colour_at() { pane_cells | sed -n "${1}p" | cut -d' ' -f"$2"; }

# After the program ended: the modes as before, the cursor shown, the shell's own
# screen with its marker back, and no process left.
expect_terminal_given_back() {
  wait_modes_noted
  expect_eq "terminal modes (stty -g)" "$(cat "$WORK/stty.before")" "$(cat "$WORK/stty.after")"
  expect_eq "cursor visible" 1 "$(pane_flag cursor_flag)"
  expect_eq "alternate screen left" 0 "$(pane_flag alternate_on)"
  expect_eq "the user's screen back" "marker-before-start" "$(row 1)"
  if program_alive; then fail "the program is still running"; fi
}

# Polls until a pane format variable reads as given; bounded: 10 s.
wait_flag() {
  local deadline=$((SECONDS + 10))
  while [ "$(pane_flag "$1")" != "$2" ]; do
    [ "$SECONDS" -lt "$deadline" ] || fail "#{$1} did not become $2 within 10 s"
    sleep 0.02
  done
}

# Like start_pane, the program started by a bash script whose body is $1: it
# finds the program in $VEMO_REAL and must exec it, so that the pid noted in
# $WORK/pid stays the program's.
start_pane_wrapped() {
  local body=$1 real=$PROG
  shift
  printf '#!/bin/bash\nVEMO_REAL=%q\n%s\n' "$real" "$body" > "$WORK/wrapped.sh"
  chmod +x "$WORK/wrapped.sh"
  PROG=$WORK/wrapped.sh
  start_pane "$@"
  PROG=$real
}

# Like start_pane, with the program's standard input the output of a shell
# command (run by bash).
start_pane_fed() {
  local feed=$1
  shift
  printf '%s\n' "$feed" > "$WORK/feed.sh"
  start_pane_wrapped "exec \"\$VEMO_REAL\" < <(exec bash '$WORK/feed.sh')" "$@"
}

# Once the program has ended: nothing of its picture is left on the screen, neither
# its texts nor its colours (every cell in the terminal's own).
expect_screen_given_back() {
  wait_still
  local text escapes word
  text=$(capture)
  for word in Данные Выберите Vvedite █ ░; do
    case "$text" in *"$word"*) fail "the program's text is left: $word" ;; esac
  done
  escapes=$(capture -e | grep -o $'\e\\[[0-9;]*m' | grep -v -x $'\e\\[0*m\\|\e\\[39m\\|\e\\[49m\\|\e\\[39;49m' | sort -u | tr '\e' E || true)
  expect_eq "no cell in the program's colours" "" "$escapes"
}

# No process started for this test is left: the program, a feeder, a helper.
expect_none_left() {
  local deadline=$((SECONDS + 5)) left
  # The tmux server's own command line names the work folder too.
  while left=$(pgrep -f -- "$WORK" | grep -vx "$(tm display-message -p '#{pid}' 2>/dev/null)" || true)
    [ -n "$left" ]; do
    [ "$SECONDS" -lt "$deadline" ] || fail "left running: $(ps -o pid=,stat=,args= -p "${left//$'\n'/,}")"
    sleep 0.02
  done
  if program_alive; then fail "the program is still running"; fi
}

# The peak resident memory of a running process, in kB.
peak_rss_kb() { awk '/^VmHWM:/ { print $2 }' "/proc/$1/status"; }

# Polls until the plain text matches $2, for at most $1 seconds, then waits for
# the pane to settle; for steps that take long under the sanitizers.
wait_text_within() {
  local deadline=$((SECONDS + $1))
  until capture | grep -Eq -- "$2"; do
    [ "$SECONDS" -lt "$deadline" ] || fail "no /$2/ within $1 s"
    sleep 0.05
  done
  wait_still "$2"
}

# What can be seen of the pane, one line a row: each cell as its background, and
# for a cell that is not blank its character and foreground too (a blank's
# foreground cannot be seen, and terminals erase with none). Trailing cells kept.
visible_screen() { tm capture-pane -p -e -N -t e2e | read_cells visible; }

# Ends the tmux server and takes a socket of a new name for the next start_pane:
# a server still on its way out must not take the next session's commands.
SERVERS=0
new_server() {
  tm kill-server >/dev/null 2>&1 || true
  SERVERS=$((SERVERS + 1))
  SOCKET="vemo-$$-$SERVERS"
  PANE_TTY=""
  rm -f "$WORK/status" "$WORK/stty.after" "$WORK/stopped" "$WORK/resume"
}

# Waits until the shell has written down the modes after the end: the file
# appears before stty has written into it.
wait_modes_noted() {
  local deadline=$((SECONDS + 10))
  until [ -s "$WORK/stty.after" ]; do
    [ "$SECONDS" -lt "$deadline" ] || fail "the modes after the end were not noted within 10 s"
    sleep 0.02
  done
}

expect_given_back() {
  wait_modes_noted
  expect_terminal_given_back
}

# From the first screen: Enter on the data item, then the dialog's first prompt.
open_dialog() {
  wait_still '< Enter >'
  keys Enter
  wait_still 'Vvedite pervoe chislo:'
}

# At the first prompt: types the first number, waits for the second prompt, types
# the second.
type_numbers() {  # first second
  keys -l "$1"
  keys Enter
  wait_still 'Vvedite vtoroe chislo:'
  keys -l "$2"
  keys Enter
}

# From the first prompt: 3 and 11, the key line, a key; ends at the encryption prompt
# (n = 33, e = 7).
to_encryption() {
  type_numbers 3 11
  wait_still 'n=33, d=3, e=7'
  keys Space
  wait_still 'Vvodite vash text dla shifrovaniya:'
}

# From the encryption stage: Esc, a key on the backdrop, then Left to the exit item
# (the menu reopens on the data item) and Enter.
leave_dialog_and_exit() {
  keys Escape
  wait_still 'Нажмите'
  keys x
  wait_still '< Enter >'
  keys Left Enter
}

# The too-small notice for a pane of $1 (such as 60x20), as its text reads.
NOTICE_HOW="Enlarge the window to go on, or press Ctrl-C to leave"
notice_text() { printf 'Need 80x25, now %s\n%s' "$1" "$NOTICE_HOW"; }
# The pane's text without blank lines and the blanks around each line.
pane_words() { capture | sed '/^$/d; s/^ *//; s/ *$//'; }

# Shrinks the pane below 80x25: the notice stands alone in place of the screen.
shrink_to_notice() {
  tm resize-window -t e2e -x 60 -y 20
  wait_still 'Need 80x25, now 60x20'
  expect_eq "only the notice" "$(notice_text 60x20)" "$(pane_words)"
}

# Stops the program with SIGTSTP; meanwhile the terminal is the user's: the modes
# as before, the alternate screen left, the cursor shown.
stop_program() {  # [signal, TSTP unless given]
  local pid
  pid=$(program_pid)
  kill "-${1:-TSTP}" "$pid"
  wait_file "$WORK/stopped"
  expect_eq "stopped" T "$(ps -o stat= -p "$pid" | cut -c1)"
  expect_eq "modes while stopped" "$(cat "$WORK/stty.before")" "$(cat "$WORK/stty.stopped")"
  expect_eq "alternate screen left while stopped" 0 "$(pane_flag alternate_on)"
  expect_eq "cursor visible while stopped" 1 "$(pane_flag cursor_flag)"
}
