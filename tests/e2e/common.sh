# What the end-to-end tests in tmux (lib.sh) and in a real terminal
# (tests/xterm/lib.sh) share; each defines its own `fail`, which shows what its
# terminal showed. The program's pid is in $WORK/pid, its exit status in
# $WORK/status once its shell has noted it.

pass() { echo "ok: $*"; }

# The variants a test runs: the one ctest gives in VEMO_VARIANT, else every one
# its "# variants:" line names, as when it is run by hand.
test_variants() { printf '%s\n' "${VEMO_VARIANT:-$(sed -n 's/^# variants: *//p' "$0")}"; }

expect_eq() {  # what, expected, actual
  [ "$2" = "$3" ] || fail "$1: expected [$2], got [$3]"
}

# Polls until a file appears. Bounded: $WAIT_SECONDS (10).
wait_file() {  # path [what to say when it does not come]
  local deadline=$((SECONDS + ${WAIT_SECONDS:-10}))
  while [ ! -f "$1" ]; do
    [ "$SECONDS" -lt "$deadline" ] || fail "${2:-no $1 within ${WAIT_SECONDS:-10} s}"
    sleep 0.02
  done
}

program_pid() { cat "$WORK/pid"; }
# Whether a process runs: a zombie has ended, whenever its parent or init gets
# round to reaping it (this machine's init took one to two seconds).
process_runs() {  # pid
  local stat
  read -r stat 2>/dev/null < "/proc/$1/stat" || return 1
  stat=${stat##*) }
  [ "${stat%% *}" != Z ]
}
# Whether the program still runs: its pid alone is not enough, since a busy suite
# goes round all pids in seconds and another process may have its pid already; the
# start time noted beside the pid (pid.stat) tells them apart.
program_alive() {
  local pid now then
  pid=$(program_pid) || return 1
  now=$(awk '{ print $22 }' "/proc/$pid/stat" 2>/dev/null) || return 1
  process_runs "$pid" || return 1
  [ -f "$WORK/pid.stat" ] || { [ -n "$now" ]; return; }
  then=$(awk '{ print $22 }' "$WORK/pid.stat")
  [ -n "$now" ] && [ "$now" = "$then" ]
}

# Waits until the program's exit status is noted, and prints it.
wait_exit() {
  wait_file "$WORK/status" "the program did not end within 10 s"
  cat "$WORK/status"
}

# Bytes waiting in the terminal `tty` for the program to read (FIONREAD).
tty_queued() {  # tty
  perl -e 'open(F, "<", $ARGV[0]) or die "$ARGV[0]: $!"; $n = pack("i", 0);
           ioctl(F, 0x541B, $n) or die "FIONREAD: $!"; print unpack("i", $n)' "$1"
}

# Whether the program was built with the sanitizers, which make it several times slower.
built_with_sanitizers() { grep -q __asan_init "$PROG"; }
