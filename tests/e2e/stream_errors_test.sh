#!/bin/bash
# Standard streams that fail: the program runs on, since the screen still works,
# and at the end names the error on standard error and exits with status 1 (or,
# with SIGPIPE as it comes, ends by it).
# A non-blocking pipe that fills loses nothing; closed standard descriptors are
# opened on /dev/null before anything else.
# Each case a test of its own under ctest; run by hand, the script plays them all.
# variants: full-device closed-pipe-ignored closed-pipe directory nonblocking-pipe closed-descriptors
source "$(dirname "$0")/lib.sh" "$@"

# One dialog with the numbers typed, its key line and prompt written to standard
# output, then the exit item.
dialog_then_exit() {
  open_dialog
  type_numbers 3 11
  wait_keys_taken
  keys Space
  wait_keys_taken
  keys a Escape
  wait_still 'Нажмите'
  keys x
  wait_still '< Enter >'
  keys Left Enter
}

expect_failure_named() {  # what, message
  expect_eq "$1: exit status" 1 "$(wait_exit)"
  expect_given_back
  expect_eq "$1: the message" "vemolarinta: $2" "$(cat "$WORK/stderr")"
}

case_full_device() {
  new_server
  start_pane_wrapped "exec \"\$VEMO_REAL\" > /dev/full" xterm-256color
  dialog_then_exit
  expect_failure_named "/dev/full" "standard output: No space left on device"
  pass "a full device"
}

case_closed_pipe_ignored() {
  new_server
  start_pane_wrapped "trap '' PIPE; exec \"\$VEMO_REAL\" > >(exec true)" xterm-256color
  dialog_then_exit
  expect_failure_named "a closed pipe, SIGPIPE ignored" "standard output: Broken pipe"
  pass "a closed pipe with SIGPIPE ignored"
}

# A pipe whose reader has gone, SIGPIPE as it comes: the block written at the end
# ends the program by SIGPIPE, as any program writing there, with the terminal given
# back first.
case_closed_pipe() {
  new_server
  start_pane_wrapped "exec \"\$VEMO_REAL\" > >(exec true)" xterm-256color
  dialog_then_exit
  expect_eq "a closed pipe: exit status (128 + SIGPIPE)" 141 "$(wait_exit)"
  expect_given_back
  expect_none_left
  pass "a closed pipe"
}

# Standard input a directory: the dialog closes as at the end of input.
case_directory() {
  new_server
  start_pane_wrapped "exec \"\$VEMO_REAL\" < /" xterm-256color
  wait_still '< Enter >'
  keys Enter
  wait_still 'Нажмите < Enter >'
  keys x
  wait_still '< Enter >'
  keys Left Enter
  expect_failure_named "a directory on standard input" "standard input: Is a directory"
  pass "standard input a directory"
}

# A pipe of one page, non-blocking, read slowly: every text of a hundred notices
# (7 kB, in blocks of 512 bytes) arrives. The texts go to the pipe, not the screen,
# so the keys for all the notices go at once; the program keeps them while it
# waits for the pipe to drain.
case_nonblocking_pipe() {
  new_server
  printf '4\n4\n%.0s' $(seq 100) > "$WORK/numbers"
  printf '3\n11\n' >> "$WORK/numbers"
  cat > "$WORK/slow_reader.pl" <<'PERL'
select(undef, undef, undef, 0.3);
while (sysread(STDIN, $b, 256)) { syswrite(STDOUT, $b); select(undef, undef, undef, 0.01); }
PERL
  cat > "$WORK/nonblocking.pl" <<'PERL'
use Fcntl;
fcntl(STDOUT, 1031, 4096);  # F_SETPIPE_SZ: the smallest pipe there is
my $flags = fcntl(STDOUT, F_GETFL, 0) or die "F_GETFL: $!";
fcntl(STDOUT, F_SETFL, $flags | O_NONBLOCK) or die "F_SETFL: $!";
exec @ARGV or die "exec: $!";
PERL
  start_pane_wrapped "exec perl '$WORK/nonblocking.pl' \"\$VEMO_REAL\" < '$WORK/numbers' > >(exec perl '$WORK/slow_reader.pl' > '$WORK/out')" xterm-256color
  wait_still '< Enter >'
  keys Enter
  # One key a notice, one after the key line, then "a" to encrypt: 97 shows 4.
  keys $(repeat 'x ' 100) Space a
  wait_text_within 30 '^ {21}4 *$'
  keys Escape
  wait_still 'Нажмите'
  keys x
  wait_still '< Enter >'
  keys Left Enter
  expect_eq "exit status" 0 "$(wait_exit)"
  expect_given_back
  expected=$(printf 'Odno ili oba chisla ne prostueDla prodolgeniya -Nagmite lubyy klavishy...%.0s' $(seq 100))
  expected+="n=33, d=3, e=7Vvodite vash text dla shifrovaniya:"
  deadline=$((SECONDS + 10))
  until [ "$(cat "$WORK/out")" = "$expected" ]; do
    [ "$SECONDS" -lt "$deadline" ] || fail "standard output lost texts: $(wc -c < "$WORK/out") of ${#expected} bytes arrived"
    sleep 0.05
  done
  pass "a non-blocking pipe that fills"
}

# Started with every standard descriptor closed.
case_closed_descriptors() {
  new_server
  start_pane_wrapped "exec \"\$VEMO_REAL\" 0<&- 1>&- 2>&-" xterm-256color
  wait_still '< Enter >'
  for fd in 0 1 2; do
    expect_eq "descriptor $fd" /dev/null "$(readlink "/proc/$(program_pid)/fd/$fd")"
  done
  keys Left Enter
  expect_eq "exit status" 0 "$(wait_exit)"
  expect_given_back
  pass "closed standard descriptors"
}

for variant in $(test_variants); do
  case_$(echo "$variant" | tr ':-' '__')
done
