#!/usr/bin/env bash
# Builds and runs every test: unit, scenario, end-to-end in tmux and packaging in
# build/; then the whole suite again under AddressSanitizer, LeakSanitizer and
# UndefinedBehaviorSanitizer with clang, with the fuzz targets, in build-sanitize/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/need.sh test
jobs=$(nproc)

echo "== build/: the program and its tests"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEMOLARINTA_TESTS=ON >/dev/null
cmake --build build -j "$jobs"
(cd build && ctest --output-on-failure -j "$jobs")

echo "== build-sanitize/: the same under the sanitizers, and the fuzzers"
CXX=clang++ cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug \
  -DVEMOLARINTA_SANITIZE=ON -DVEMOLARINTA_FUZZ=ON >/dev/null
cmake --build build-sanitize -j "$jobs"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1
(cd build-sanitize && ctest --output-on-failure -j "$jobs" -LE package)
