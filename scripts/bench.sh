#!/usr/bin/env bash
# Builds the program and the benchmark into build/ and plays the benchmark's tour:
# the full tour against the program, and the menu tour against the program and the
# minimal ncursesw reference in turn, play by play, with the ratios of their figures.
#   scripts/bench.sh [--beside COMMIT] [tour arguments, e.g. --plays 5]
# JOBS=N builds with N jobs (all processors by default).
# Then a 300-key menu walk beside the reference (5 plays: one takes 12 s) and a
# key's cipher at two keys (10 plays), unless --plays says otherwise.
# --beside builds COMMIT of this repository the same way (in build/beside/) and plays
# its full tour in turn with the program's, to compare a change with what it changed.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/need.sh bench
beside=
if [[ ${1:-} == --beside ]]; then
  beside=$(git rev-parse --short "$2")
  shift 2
fi
configure=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEMOLARINTA_TESTS=OFF -DCMAKE_COMPILE_WARNING_AS_ERROR=OFF)
cmake -S . -B build "${configure[@]}" -DVEMOLARINTA_BENCH=ON >/dev/null
cmake --build build --target vemolarinta tour reference -j "${JOBS:-$(nproc)}" >/dev/null
others=()
if [[ -n $beside ]]; then
  rm -rf build/beside && mkdir -p build/beside/source
  git archive "$beside" | tar -x -C build/beside/source
  cmake -S build/beside/source -B build/beside/build "${configure[@]}" >/dev/null
  cmake --build build/beside/build --target vemolarinta -j "${JOBS:-$(nproc)}" >/dev/null
  cp build/beside/build/vemolarinta "build/beside/vemolarinta-$beside"
  others=("build/beside/vemolarinta-$beside")
fi
echo "== the program${beside:+ beside $beside}, the full tour"
build/bench/tour "$@" build/vemolarinta "${others[@]}"
echo "== the program beside the reference, a minimal ncursesw program: the menu tour"
build/bench/tour --menu "$@" build/vemolarinta build/bench/reference
echo "== the program beside the reference: the first screen and 300 keys of the menu, one at a time"
build/bench/tour --walk 300 --plays 5 "$@" build/vemolarinta build/bench/reference
echo "== a key's cipher at e=27491 beside e=103, 20 keys each"
build/bench/tour --cipher 20 --plays 10 "$@" build/vemolarinta
