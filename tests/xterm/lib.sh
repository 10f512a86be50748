# Shared helpers for the tests in a real xterm: a private Xvfb, an xterm of a
# given size running the built program, screenshots sampled cell by cell, keys
# typed through XTEST, the screen's text printed by xterm itself, and xterm's
# modes asked for before the program starts and after it ends.
# Usage from a test: source lib.sh "$prog"
# A test that cannot run here (no Xvfb, xterm, xdotool or ImageMagick, or an X
# server that will not start) ends with status 77, which ctest counts as skipped.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../e2e/common.sh"

SKIP=77
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
PROG=${1:+$(realpath "$1")}
WORK=$(mktemp -d "${TMPDIR:-/tmp}/vemo-xterm.XXXXXX")
DISPLAY_PID="" XTERM_PID="" WID="" SHOT="" SHOTS=0 KIND=""
COLS=0 ROWS=0 CELL_W=0 CELL_H=0
# xterm's inner border, given explicitly (its default) so that cells map to pixels.
BORDER=2
export LC_ALL=C.UTF-8
# Every terminal started here draws with the one pinned font.
export FONTCONFIG_FILE=$HERE/../fonts/fonts.conf
# Nor with the user's kitty settings, or the size kitty remembers of its last
# window; and what kitty notes of this run stays out of the user's home.
export KITTY_CONFIG_DIRECTORY=$WORK/kitty-config KITTY_CACHE_DIRECTORY=$WORK/kitty-cache
# kitty's Python runs optimised (-OO), whose compiled modules Debian does not
# ship: each start compiled some 300 of them from source, half a second and a
# processor-second of its start. They are kept where the fonts' cache is, for
# every later start, and written even where the environment says not to.
export PYTHONPYCACHEPREFIX=${XDG_CACHE_HOME:-$HOME/.cache}/vemolarinta-test-python
unset PYTHONDONTWRITEBYTECODE
unset XTERM_SHELL XTERM_LOCALE

cleanup() {
  stop_xterm
  [ -z "$DISPLAY_PID" ] || kill "$DISPLAY_PID" 2>/dev/null || true
  # What the stopped terminal ran may still be writing its last file here as it
  # ends (one run in a few hundred under load): the folder is removed again a
  # moment later, five times at most.
  local try
  for try in 1 2 3 4 5; do
    rm -rf "$WORK" 2>/dev/null && return 0
    sleep 0.1
  done
  rm -rf "$WORK"
}
trap cleanup EXIT

skip() { echo "SKIP: $*"; exit "$SKIP"; }

# Fails with the last screenshot kept where a person can look at it: in
# $XTERM_KEEP when set, else next to the work folder.
fail() {
  echo "FAIL: $*" >&2
  if [ -n "$SHOT" ] && [ -f "$SHOT" ]; then
    local keep=${XTERM_KEEP:-${TMPDIR:-/tmp}}/vemo-xterm-failed-$$.png
    convert "$SHOT" "$keep" 2>/dev/null && echo "--- the last screenshot: $keep" >&2
  fi
  exit 1
}

# Polls until the command (and its arguments) succeeds; bounded: $POLL_SECONDS (10).
poll() {  # what command...
  local what=$1 deadline=$((SECONDS + ${POLL_SECONDS:-10}))
  shift
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || fail "$what: not within ${POLL_SECONDS:-10} s"
    sleep 0.05
  done
}

# Starts Xvfb on a display it chooses free itself (-displayfd), or skips.
start_display() {
  local tool
  for tool in Xvfb xterm xdotool import convert xwininfo perl; do
    command -v "$tool" >/dev/null || skip "$tool is not installed (Debian packages: xvfb xterm xdotool imagemagick x11-utils)"
  done
  # It names its display once it takes clients: read from a pipe as it comes,
  # or the end of the pipe if Xvfb ends first.
  local display=""
  mkfifo "$WORK/display"
  Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp -noreset 3> "$WORK/display" > "$WORK/xvfb.log" 2>&1 &
  DISPLAY_PID=$!
  read -r -t 10 display < "$WORK/display" || true
  [[ $display =~ ^[0-9]+$ ]] || skip "Xvfb does not start here: $(tr '\n' ' ' < "$WORK/xvfb.log")"
  export DISPLAY=":$display"
  poll "the X server answers" xdpyinfo_ok
}
xdpyinfo_ok() { xwininfo -root >/dev/null 2>&1; }

# What the program's shell sends to ask xterm its modes, replies read up to the
# primary device attributes' final "c", which every xterm answers. By default:
# meta sends Escape (DECRQM 1036), modifyOtherKeys (XTQMODKEYS 4), application
# cursor keys (1), the cursor shown (25), the alternate screen (1049), and the
# cursor's shape (DECRQSS DECSCUSR).
XTERM_QUERIES=${XTERM_QUERIES:-'\033[?1036$p\033[?4m\033[?1$p\033[?25$p\033[?1049$p\033P$q q\033\\'}

# Starts xterm at COLSxROWS running the program from a shell script that first
# notes the window ($WID) and the tty, asks the modes (modes.before), runs the program
# (its pid in $WORK/pid, its status in $WORK/status), asks the modes again
# (modes.after) and then waits, so that the screen it left can be looked at.
# With AFTER_PROGRAM set, that shell command runs between the program's end and
# the second asking.
# With XTERM_TN set, xterm is started with -tn (TERM) of that name; otherwise it
# sets its stock TERM (xterm). XTERM_OPTIONS: more xterm options, as words.
# What xterm was sent is logged in $WORK/xterm.log (-l -lf). The rest of the
# arguments: env assignments for the program.
# The shell script the terminal runs: see start_xterm.
write_run_script() {
  cat > "$WORK/run.sh" <<'SCRIPT'
cd "$1"; shift
ask_modes() {
  local saved reply
  saved=$(stty -g)
  stty raw -echo
  printf "$QUERIES"'\033[c'
  IFS= read -r -d c -t 5 reply || true
  stty "$saved"
  printf '%s' "$reply" > "$1.part"; mv "$1.part" "$1"
}
tty > tty.part; mv tty.part tty
ask_modes modes.before
printf 'marker-before-start\n'
env "$@" sh -c 'echo $$ > pid; read -r s < /proc/$$/stat; echo "$s" > pid.stat; exec "$0"' "$PROG" 2> stderr
echo $? > status.part
[ -z "$AFTER_PROGRAM" ] || sh -c "$AFTER_PROGRAM"
ask_modes modes.after
mv status.part status
exec sleep 600
SCRIPT
}

start_xterm() {  # COLSxROWS [NAME=value...]
  local geometry=$1
  shift
  [ -n "$DISPLAY_PID" ] || start_display
  stop_xterm
  rm -f "$WORK"/{windowid,tty,pid,pid.stat,status,modes.before,modes.after,xterm.log,prints}
  COLS=${geometry%x*} ROWS=${geometry#*x} KIND=xterm
  write_run_script
  local options=(-geometry "$geometry+0+0" -b "$BORDER" -fa 'DejaVu Sans Mono:antialias=false' -fs 10
                 -l -lf "$WORK/xterm.log"
                 -xrm "XTerm*printerCommand: cat >> $WORK/prints" -xrm 'XTerm*printerAutoClose: false'
                 -xrm 'XTerm*printerFormFeed: true' -xrm 'XTerm*printAttributes: 2')
  [ -z "${XTERM_TN:-}" ] || options+=(-tn "$XTERM_TN")
  # shellcheck disable=SC2206  # the options are words
  options+=(${XTERM_OPTIONS:-})
  # xterm takes variables named XTERM_ out of its children's environment.
  env PROG="$PROG" QUERIES="$XTERM_QUERIES" AFTER_PROGRAM="${AFTER_PROGRAM:-}" \
    xterm "${options[@]}" -e "${BOOT[@]}" "$@" > "$WORK/xterm.err" 2>&1 &
  started xterm
  measure_cells
}

# Like start_xterm, in kitty with its default configuration (software GL, for
# Xvfb has none), which speaks the kitty keyboard protocol. Its screen text comes
# from its remote control (kitty_text.pl); its cells are not measured. The tests
# started here read text and modes, never the cursor, so its blink is off: each
# blink is a repaint in software, processor time taken from the other tests.
start_kitty() {  # COLSxROWS [NAME=value...]
  local geometry=$1
  shift
  command -v kitty >/dev/null || skip "kitty is not installed (Debian package: kitty)"
  [ -n "$DISPLAY_PID" ] || start_display
  stop_xterm
  rm -f "$WORK"/{windowid,tty,pid,pid.stat,status,modes.before,modes.after,kitty.sock}
  COLS=${geometry%x*} ROWS=${geometry#*x} KIND=kitty
  write_run_script
  env PROG="$PROG" QUERIES="$XTERM_QUERIES" AFTER_PROGRAM="${AFTER_PROGRAM:-}" LIBGL_ALWAYS_SOFTWARE=1 \
    kitty --config NONE -o allow_remote_control=yes --listen-on "unix:$WORK/kitty.sock" -o cursor_blink_interval=0 \
    -o "initial_window_width=${COLS}c" -o "initial_window_height=${ROWS}c" -o remember_window_size=no \
    "${BOOT[@]}" "$@" > "$WORK/kitty.err" 2>&1 &
  started kitty
}

# What a terminal is started to run: the shell notes the window it is in, then
# runs the run script (write_run_script) with the words after it.
BOOT=(bash --norc --noprofile -c
      'echo "$WINDOWID" > "$0/windowid.part"; mv "$0/windowid.part" "$0/windowid"; exec bash "$0/run.sh" "$0" "$@"'
      "$WORK")

# Pre: terminal $1 was just started in the background with BOOT. Waits for its
# window and for the program in it. kitty, the slowest, comes up in about 1.5 s
# (software GL): 30 s is 20 times that, for a machine whose processors are all busy.
START_SECONDS=30
started() {  # terminal
  XTERM_PID=$!
  WAIT_SECONDS=$START_SECONDS wait_file "$WORK/windowid" "$1 did not start within $START_SECONDS s: $(cat "$WORK/$1.err" 2>/dev/null)"
  WID=$(cat "$WORK/windowid")
  wait_file "$WORK/pid" "the program did not start"
}

stop_xterm() {
  [ -n "$XTERM_PID" ] || return 0
  # Nothing looks at a terminal once it is stopped: kitty is not left its
  # orderly ending, which took a quarter of a second.
  kill "-$([ "$KIND" = kitty ] && echo KILL || echo TERM)" "$XTERM_PID" 2>/dev/null || true
  wait "$XTERM_PID" 2>/dev/null || true
  XTERM_PID=""
}

# The cell size from the window's size and its geometry; the font is monospace.
measure_cells() {
  local w h
  w=$(xwininfo -id "$WID" | awk '/Width:/ { print $2 }')
  h=$(xwininfo -id "$WID" | awk '/Height:/ { print $2 }')
  CELL_W=$(((w - 2 * BORDER) / COLS)) CELL_H=$(((h - 2 * BORDER) / ROWS))
  [ $((CELL_W * COLS + 2 * BORDER)) = "$w" ] && [ $((CELL_H * ROWS + 2 * BORDER)) = "$h" ] ||
    fail "a window of ${w}x$h is no whole number of cells of ${COLS}x$ROWS"
}

# Resizes the window to COLSxROWS, as a person dragging its corner would, and
# waits until the tty has the new size.
resize_xterm() {  # COLSxROWS
  COLS=${1%x*} ROWS=${1#*x}
  xdotool windowsize --usehints "$WID" "$COLS" "$ROWS"
  poll "the tty becomes $1" tty_size_is "$ROWS $COLS"
  measure_cells
}
tty_size_is() { [ "$(stty -F "$(cat "$WORK/tty")" size)" = "$1" ]; }

# The run script notes the status once the modes after the program are asked, so
# wait_exit (common.sh) returns with both.
program_running() { program_alive; }


# Bytes waiting in the tty for the program to read (FIONREAD).
queued_input() { tty_queued "$(cat "$WORK/tty")"; }

# Waits until the program, while it runs, sleeps in poll with nothing left to
# read: it has drawn all it had to and taken every key typed (settled.pl).
# Bounded as poll is.
wait_idle() {
  perl "$HERE/settled.pl" "$WORK" "${POLL_SECONDS:-10}" ||
    fail "the program settles: not within ${POLL_SECONDS:-10} s"
}

# Types keys (xdotool key names: a, Return, ctrl+Return, alt+a, Escape...)
# through XTEST, which xterm takes where it ignores synthetic events. There is
# no window manager: the focus is put on the window first, by the same xdotool.
# XTEST's events reach the terminal in order whatever their spacing; a pause
# between them only costs time (half of it after each press and each release),
# so there is none unless KEY_DELAY gives one, in milliseconds a key. Where a
# key must wait for the program, the test waits for what it shows.
KEY_DELAY=${KEY_DELAY:-0}
keys() {
  xdotool windowfocus --sync "$WID" key --clearmodifiers --delay "$KEY_DELAY" "$@"
}
# Types text as characters.
type_text() {
  xdotool windowfocus --sync "$WID" type --clearmodifiers --delay "$KEY_DELAY" "$1"
}

# Takes a screenshot of the window into $SHOT (a PPM file).
shot() {
  SHOTS=$((SHOTS + 1))
  SHOT=$WORK/shot-$SHOTS.ppm
  import -window "$WID" -depth 8 "ppm:$SHOT"
}
# Keeps the last screenshot as a PNG, for a person to look at.
keep_shot() {  # path
  convert "$SHOT" "$1"
}

# Samples the last screenshot; each line of arguments is one query (see pixels.pl).
pixels() { perl "$HERE/pixels.pl" "$SHOT" "$BORDER" "$CELL_W" "$CELL_H"; }
# The colours of a cell's pixels, most common first, as rrggbb:count words.
cell_colours() { echo "cell $1 $2" | pixels; }
# A cell's background, its most common colour: a blank's, or a full block's colour.
cell_bg() { cell_colours "$1" "$2" | cut -d' ' -f1 | cut -d: -f1; }
# A cell's second colour: the colour of its text (glyphs are drawn without
# antialiasing here), or empty for a cell of one colour.
cell_fg() { cell_colours "$1" "$2" | awk '{ print $2 }' | cut -d: -f1; }
# The colours of all the pixels of the cells from C1,R1 to C2,R2 (1-based, inclusive).
area_colours() { echo "area $1 $2 $3 $4" | pixels; }
# The colours of a cell's pixel rows from Y0 up to Y1 (from 0, the top).
cell_rows_colours() { echo "rows $1 $2 $3 $4" | pixels; }

# Polls screenshots until the command succeeds on the last one: for a state
# that can only be seen.
wait_shot() {  # what command...
  local what=$1
  shift
  shot_and() { shot && "$@"; }
  poll "$what" shot_and "$@"
}
# True when the cell's background is the colour given (rrggbb).
cell_bg_is() { [ "$(cell_bg "$1" "$2")" = "$3" ]; }

# The screen's text as xterm itself holds it, one line a row: xterm's print
# screen (MC, CSI i), asked for on the program's tty while the program is idle,
# so that it cannot fall inside what the program writes. With "attributes",
# each cell's SGR colours too, as xterm prints them. With UNSETTLED set, read
# at once: for a poll that itself tells when the screen is far enough along.
settle_for_text() { [ -n "${UNSETTLED:-}" ] || wait_idle; }
screen_text() {  # [attributes]
  settle_for_text
  if [ "$KIND" = kitty ]; then
    perl "$HERE/kitty_text.pl" "$WORK/kitty.sock" ${1:+ansi}
    return
  fi
  if [ "${1:-}" = attributes ]; then
    print_screen "$(cat "$WORK/tty")" | tr -d '\r'
  else
    # 256-colour and RGB colours come with colons (38:5:16).
    print_screen "$(cat "$WORK/tty")" | sed 's/\x1b\[[0-9;:]*m//g; s/\x1b#5//g; s/\r$//'
  fi
}
# xterm prints every screen asked of it to the one printer command it keeps
# open, which adds each to $WORK/prints, ended by a form feed: no process is
# started for a print. Asks for a print on the tty given and writes what comes,
# without its form feed. Bounded by $WAIT_SECONDS (10), as a wait for a file.
print_screen() {  # tty
  local file=$WORK/prints before job deadline=$((SECONDS + ${WAIT_SECONDS:-10}))
  before=$(stat -c %s "$file" 2>/dev/null || echo 0)
  printf '\033[i' > "$1"
  until job=$(tail -c +$((before + 1)) "$file" 2>/dev/null) && [[ $job == *$'\f'* ]]; do
    [ "$SECONDS" -lt "$deadline" ] || fail "xterm printed no screen"
    sleep 0.01
  done
  printf '%s' "${job%%$'\f'*}"
}
# One row of the screen's text, 1-based.
row() { screen_text | sed -n "${1}p"; }
# How settled.pl reads the screen's text of the terminal started last, as
# screen_text does: its words in TEXT_SOURCE.
text_source() {
  case $KIND in
    kitty) TEXT_SOURCE=(kitty "$WORK/kitty.sock") ;;
    *) TEXT_SOURCE=(print "$(cat "$WORK/tty")" "$WORK/xterm.log") ;;
  esac
}
# Polls until the screen's text matches the extended regular expression: the
# settle and the look at the text in one process (settled.pl), since starting
# them each round was most of the time of a wait; bounded as poll is.
wait_text() {
  text_source
  perl "$HERE/settled.pl" "$WORK" "${POLL_SECONDS:-10}" "$1" "${TEXT_SOURCE[@]}" ||
    fail "the screen shows /$1/: not within ${POLL_SECONDS:-10} s"
}

# From the first screen: Enter on the data item, then the dialog's first prompt.
open_dialog() {
  wait_text '< Enter >'
  keys Return
  wait_text 'Vvedite pervoe chislo:'
}
# From the first prompt: Ctrl-D ends the input and the dialog, a key on the
# backdrop, and the menu is back (on the data item).
close_dialog() {
  keys ctrl+d
  wait_text 'Нажмите'
  keys x
  wait_text '< Enter >'
}
# From the menu on the data item: the about box.
open_about() {
  keys Right Right Return
  wait_text 'Vemolarinta'
}

# The reply to one query in modes.before or modes.after:
#   mode_reply before 1036   the DECRQM state of a DEC private mode (0-4)
#   mode_reply after modkeys the modifyOtherKeys level (XTQMODKEYS)
#   mode_reply after cursor  the cursor's DECSCUSR shape (DECRQSS)
#   mode_reply after kitty   the kitty keyboard protocol's flags (CSI ? u, when asked)
mode_reply() {  # before|after what
  local file=$WORK/modes.$1 esc=$'\e'
  wait_file "$file" "xterm's modes were not asked ($1)"
  case $2 in
    modkeys) grep -ao "$esc\[>4;[0-9]*m" "$file" | sed 's/.*;\([0-9]*\)m/\1/' ;;
    cursor) grep -ao "${esc}P1[$]r[0-9]* q" "$file" | sed 's/.*r\([0-9]*\) q/\1/' ;;
    kitty) grep -ao "$esc\[?[0-9]*u" "$file" | sed 's/.*?\([0-9]*\)u/\1/' ;;
    *) grep -ao "$esc\[?$2;[0-9]*[$]y" "$file" | sed 's/.*;\([0-9]*\)[$]y/\1/' ;;
  esac || true  # no reply: empty
}

# The sixteen colours of the VGA text palette, by PC colour number.
VGA=(000000 0000aa 00aa00 00aaaa aa0000 aa00aa aa5500 aaaaaa 555555 5555ff 55ff55 55ffff ff5555 ff55ff ffff55 ffffff)

# True when two rrggbb colours differ by at most $3 in each channel.
near() {
  local a=$1 b=$2 tolerance=$3 i
  for i in 0 2 4; do
    local d=$((16#${a:i:2} - 16#${b:i:2}))
    [ "${d#-}" -le "$tolerance" ] || return 1
  done
}

# True when the colour is the VGA colour given (its number) as a terminal of
# 256 colours can show it: exact, or the nearest of the 6x6x6 cube (0x55 as
# 0x5f, 0xaa as 0xaf) or of the gray ramp (0x55 as 0x58, 0xaa as 0xa8).
# Every channel within 10 of the VGA value covers them all, and no other VGA colour.
is_vga() {  # rrggbb number
  near "$1" "${VGA[$2]}" 10
}

# The WCAG contrast ratio of two rrggbb colours, to two decimals.
contrast() {
  perl -e 'sub lum { my @c = map { my $v = hex($_) / 255;
                       $v <= 0.03928 ? $v / 12.92 : (($v + 0.055) / 1.055) ** 2.4 } unpack("(A2)3", $_[0]);
                     0.2126 * $c[0] + 0.7152 * $c[1] + 0.0722 * $c[2] }
           my ($a, $b) = sort { $b <=> $a } (lum($ARGV[0]), lum($ARGV[1]));
           printf "%.2f\n", ($a + 0.05) / ($b + 0.05)' "$1" "$2"
}
# True when the first number is at least the second.
at_least() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a >= b) }'; }

# From the first prompt: 11 and 13, the key line, a key; ends at the encryption prompt.
to_encryption_143() {
  type_text 11
  keys Return
  wait_text 'Vvedite vtoroe chislo:'
  type_text 13
  keys Return
  wait_text 'n=143, d=7, e=103'
  keys space
  wait_text 'Vvodite vash text dla shifrovaniya:'
}
