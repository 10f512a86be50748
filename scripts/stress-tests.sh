#!/usr/bin/env bash
# Runs the tests with every processor kept busy, to find the ones that fail or
# come near their limits only on a loaded machine: the named tests over and over
# (until one fails, or the count is reached), in build/ and in build-sanitize/,
# then the first stage and the sanitizer stage of scripts/test.sh several times
# each. Prints each run's failures and its slowest tests beside their limits.
# Uses the builds scripts/test.sh made; run that first.
#   scripts/stress-tests.sh [--tests REGEX] [--repeat N] [--sanitize-repeat N]
#                           [--first N] [--sanitize N] [--slowest N]
# Defaults: the tests that failed under load before or wait on time, 30 times
# each in each build (--sanitize-repeat: in build-sanitize/); the first stage
# 5 times, the sanitizer stage 2 times; the 8 slowest tests of each run.
set -euo pipefail
cd "$(dirname "$0")/.."

tests='Terminal\.AFloodDuringAPauseIsBoundedAndKeepsTheInterrupt|e2e\.escape_in_resize_storm|ManyDialogs\.|EveryInstalledDescription|EveryCut|xterm\.chords|xterm\.kitty_chords|xterm\.start_sizes|e2e\.late_answers|e2e\.answers_left|e2e\.busy_keys|e2e\.interrupt_job'
repeat=30 sanitize_repeat="" first=5 sanitize=2 slowest=8
while [ $# -gt 0 ]; do
  case $1 in
    --tests) tests=$2 ;;
    --repeat) repeat=$2 ;;
    --sanitize-repeat) sanitize_repeat=$2 ;;
    --first) first=$2 ;;
    --sanitize) sanitize=$2 ;;
    --slowest) slowest=$2 ;;
    *) sed -n '8,12s/^# //p' "$0" >&2; exit 2 ;;
  esac
  shift 2
done
for dir in build build-sanitize; do
  [ -f "$dir/CTestTestfile.cmake" ] || { echo "no $dir/: run scripts/test.sh first" >&2; exit 2; }
done

# As scripts/test.sh runs its sanitizer stage: twice as many tests as
# processors, more than its first stage runs at once.
jobs=$(nproc)
test_jobs=$((2 * jobs))
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1
logs=$(mktemp -d "${TMPDIR:-/tmp}/vemo-stress.XXXXXX")

# One busy loop a processor; each ends with this script, however it ends.
busy=()
for ((i = 0; i < jobs; i++)); do
  ( while kill -0 $$ 2>/dev/null; do :; done ) &
  busy+=($!)
done
trap 'kill "${busy[@]}" 2>/dev/null || true' EXIT
echo "== $jobs busy loops; ctest -j $test_jobs; logs in $logs"

# Prints a run's failures, and its slowest tests with their time limits.
report() {  # dir log
  perl -MJSON::PP -e '
    my ($dir, $log, $slowest) = @ARGV;
    my $json = `cd "$dir" && ctest --show-only=json-v1`;
    my $info = decode_json($json);
    my %limit;
    for my $t (@{$info->{tests}}) {
      for my $p (@{$t->{properties} || []}) { $limit{$t->{name}} = $p->{value} if $p->{name} eq "TIMEOUT" }
    }
    open(my $f, "<", $log) or die "$log: $!";
    my (%worst, @failed);
    while (<$f>) {
      next unless /Test +#\d+: (\S+).*?(Passed|\*\*\*\S+).*?([\d.]+) sec/;
      my ($name, $status, $sec) = ($1, $2, $3);
      $status =~ s/^\*+//;
      push @failed, "$name ($status, $sec s)" unless $status =~ /^(Passed|Skipped)/;
      $worst{$name} = $sec if !defined $worst{$name} || $sec > $worst{$name};
    }
    print "   failed: ", (@failed ? join(", ", @failed) : "none"), "\n";
    my @names = sort { $worst{$b} <=> $worst{$a} } keys %worst;
    splice(@names, $slowest) if @names > $slowest;
    for my $n (@names) {
      my $l = $limit{$n} // 1500;  # ctest'"'"'s own default
      printf "   %7.2f s of %4d s (%3.0f%%)  %s\n", $worst{$n}, $l, 100 * $worst{$n} / $l, $n;
    }' "$1" "$2" "$slowest"
}

status=0
# run: what, dir, ctest arguments...
run() {
  local what=$1 dir=$2 log
  shift 2
  log=$logs/$(echo "$what" | tr -c 'a-z0-9\n' '-').log
  local start=$SECONDS
  if (cd "$dir" && ctest --output-on-failure -j "$test_jobs" "$@") > "$log" 2>&1; then
    echo "-- $what: passed in $((SECONDS - start)) s"
  else
    echo "-- $what: FAILED in $((SECONDS - start)) s"
    status=1
  fi
  report "$dir" "$log"
}

sanitize_repeat=${sanitize_repeat:-$repeat}
for dir in build build-sanitize; do
  count=$repeat
  [ "$dir" = build ] || count=$sanitize_repeat
  ((count > 0)) || continue
  run "$dir: the named tests, until-fail:$count" "$dir" -R "$tests" -LE heavy-terminals \
    --repeat "until-fail:$count"
done
for ((i = 1; i <= first; i++)); do
  run "build: first stage, run $i of $first" build -LE heavy-terminals
done
for ((i = 1; i <= sanitize; i++)); do
  run "build-sanitize: sanitizer stage, run $i of $sanitize" build-sanitize -LE 'package|heavy-terminals'
done
exit "$status"
