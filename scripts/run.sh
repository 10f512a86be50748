#!/usr/bin/env bash
# Builds the program into build/ and starts it in this terminal.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/need.sh run
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEMOLARINTA_TESTS=OFF >/dev/null
cmake --build build --target vemolarinta -j "$(nproc)" >/dev/null
exec build/vemolarinta "$@"
