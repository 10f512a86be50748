#!/usr/bin/env bash
# Builds the program and the benchmark into build/ and plays the benchmark's tour:
# the full tour against the program, and the menu tour against the minimal
# ncursesw reference. Arguments go to the tour (e.g. --plays 5).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/need.sh bench
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEMOLARINTA_TESTS=OFF -DVEMOLARINTA_BENCH=ON \
  -DCMAKE_COMPILE_WARNING_AS_ERROR=OFF >/dev/null
cmake --build build --target vemolarinta tour reference -j "$(nproc)" >/dev/null
echo "== the program"
build/bench/tour "$@" build/vemolarinta
echo "== the reference: a minimal ncursesw program, menu only"
build/bench/tour --menu "$@" build/bench/reference
