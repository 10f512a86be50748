#!/usr/bin/env bash
# Builds the program and runs the tests in the terminals whose Debian packages are
# heavy (Konsole, GNOME Terminal, xfce4-terminal, Alacritty, sakura) under Xvfb,
# after installing them as root; the test command leaves these out.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/need.sh test
scripts/need.sh heavy
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEMOLARINTA_TESTS=ON -DCMAKE_COMPILE_WARNING_AS_ERROR=ON \
  >/dev/null
cmake --build build -j "$(nproc)"
(cd build && ctest --output-on-failure -L heavy-terminals)
