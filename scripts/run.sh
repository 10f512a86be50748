#!/usr/bin/env bash
# Builds the program and its manual page into build/ and starts the program in
# this terminal; `cmake --install build` installs what it built.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/need.sh run
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEMOLARINTA_TESTS=OFF \
  -DCMAKE_COMPILE_WARNING_AS_ERROR=OFF >/dev/null
cmake --build build --target vemolarinta -j "$(nproc)" >/dev/null
exec build/vemolarinta "$@"
