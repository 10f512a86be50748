# Starting terminals with the start options the README and the manual page give
# for an 80x25 window, and reading the size their tty has inside, as the program
# reads it. Source after lib.sh; every terminal draws with the pinned font.
start_display

# Starts the command (a terminal whose shell is the rest of the line) in the
# background; the shell notes its tty and waits.
NOTE_TTY=(sh -c 'tty > "$0.part"; mv "$0.part" "$0"; exec sleep 60')
PIDS=()
# Each terminal waited for, so that none still writes in the work folder as it goes.
stop_all() {
  local pid
  for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${PIDS[@]}"; do wait "$pid" 2>/dev/null || true; done
}
trap 'stop_all; cleanup' EXIT

# Polls until the tty noted in the file has the size given.
size_of() { stty -F "$(cat "$1")" size; }
expect_size() {  # what file [rows columns]
  local size=${3:-25 80}
  WAIT_SECONDS=$START_SECONDS wait_file "$2" "$1 did not start within $START_SECONDS s: $(cat "$2.err" 2>/dev/null)"
  POLL_SECONDS=20 poll "$1 gives ${size#* }x${size% *}" size_is "$2" "$size"
  pass "$1 gives ${size#* }x${size% *}"
}
size_is() { [ "$(size_of "$1")" = "$2" ]; }

# Starts each terminal ("name|program|command line, with the shell appended") and
# checks it gives 80x25. One not installed is named and left out, or, with
# MISSING=fail, fails the test.
try_terminals() {  # terminal...
  local t name program line file
  for t in "$@"; do
    IFS='|' read -r name program line <<<"$t"
    if ! command -v "$program" >/dev/null; then
      [ "${MISSING:-}" != fail ] || fail "$name is not installed"
      echo "left out: $name is not installed"
      continue
    fi
    file=$WORK/tty.$program
    [ "$program" != xterm ] || line+=" -e"
    # shellcheck disable=SC2086  # the command line is words
    $line "${NOTE_TTY[@]}" "$file" > "$file.err" 2>&1 &
    PIDS+=($!)
    expect_size "$name" "$file"
  done
}
