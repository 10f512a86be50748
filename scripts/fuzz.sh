#!/usr/bin/env bash
# Runs the libFuzzer targets longer than the tests do (scripts/test.sh gives each
# a few seconds): each for SECONDS (default 600), all at once, in the sanitizer
# build scripts/test.sh makes, build-sanitize/. Each grows a corpus of its own in
# build-sanitize/fuzz-corpus/NAME, from its seeds and what earlier runs found; a
# crash leaves its input in build-sanitize/fuzz-artifacts/ and fails the script.
#   scripts/fuzz.sh [SECONDS [NAME...]]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
shift || true
scripts/need.sh test
# The debug information the test command gives this build, so that neither
# compiles the other's files again.
CXX=clang++ cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-gline-tables-only -O1" \
  -DVEMOLARINTA_BENCH=ON -DVEMOLARINTA_SANITIZE=ON -DVEMOLARINTA_FUZZ=ON >/dev/null
names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for seeds in tests/fuzz/corpus/*/; do names+=("$(basename "$seeds")"); done
fi
cmake --build build-sanitize -j "$(nproc)" --target "${names[@]/#/fuzz_}"
mkdir -p build-sanitize/fuzz-artifacts
pids=()
for name in "${names[@]}"; do
  corpus=build-sanitize/fuzz-corpus/$name
  mkdir -p "$corpus"
  build-sanitize/tests/fuzz/fuzz_"$name" -max_total_time="$seconds" -timeout=5 -rss_limit_mb=1024 \
    -artifact_prefix=build-sanitize/fuzz-artifacts/"$name"- "$corpus" "tests/fuzz/corpus/$name" \
    > "build-sanitize/fuzz-$name.log" 2>&1 &
  pids+=($!)
done
failed=0
for i in "${!names[@]}"; do
  log=build-sanitize/fuzz-${names[i]}.log
  if wait "${pids[i]}"; then
    echo "ok: ${names[i]}: $(grep -E '^#[0-9]+.*DONE' "$log" | tail -1)"
  else
    echo "FAIL: ${names[i]}"; tail -40 "$log"; failed=1
  fi
done
((failed == 0))
