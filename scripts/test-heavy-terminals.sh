#!/usr/bin/env bash
# Tries the program in the terminals whose packages are heavy (xfce4-terminal,
# sakura, GNOME Terminal, Konsole, Alacritty): the tests labelled heavy-terminals, which
# scripts/test.sh leaves out. Installs the terminals as root, as scripts/need.sh
# does, configures build/ as scripts/test.sh does and builds the program there,
# and runs those tests alone; more ctest options (-R, -V, --repeat) may follow.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/need.sh heavy-terminals
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEMOLARINTA_TESTS=ON -DVEMOLARINTA_BENCH=ON \
  -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
cmake --build build -j "$(nproc)" --target vemolarinta screen_of_log
cd build
# None of them found would pass unseen: ctest fails when the label has no tests.
ctest --output-on-failure -j "$(nproc)" -L heavy-terminals --no-tests=error "$@"
