#!/usr/bin/env bash
# Builds and runs every test: unit, scenario, benchmark, end-to-end in tmux, on a
# Linux console in QEMU, and packaging in build/; then the whole suite again under
# AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer with clang, with
# the fuzz targets, in build-sanitize/; and last the program alone as packagers
# build it, in build-variants/. Every build here treats warnings as errors. The
# terminals whose packages are heavy are left to scripts/test-heavy-terminals.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/need.sh test
jobs=$(nproc)
strict=(-DCMAKE_COMPILE_WARNING_AS_ERROR=ON)
# build/ and the shared-runtime variant compile the program's files alike (the
# same compiler, flags and sources; only their links differ): through a compiler
# cache of build/'s own the variant takes the objects build/ made. Depend mode
# hashes what the compiler says it read, so a miss costs no extra preprocessing;
# the folder is not hashed, so that the two trees meet. The settings go with the
# launcher, so that a later build in build/ uses the same cache.
cached=("-DCMAKE_CXX_COMPILER_LAUNCHER=env;CCACHE_DIR=$PWD/build/compiler-cache;CCACHE_DEPEND=1;CCACHE_NOHASHDIR=1;CCACHE_MAXSIZE=2G;ccache")

# The tests mostly wait (on tmux, on a terminal under Xvfb, on the program's
# pauses), so more run at once than there are processors. The other builds are
# made meanwhile at a lower priority, from the processor time that build/ and the
# tests leave: build-sanitize/ from the start, since its tests come next, and the
# variants after it, beside the sanitizer stage, since only the last checks
# need them.
test_jobs=$((2 * jobs))
# The first stage shares the processors with the sanitizer build, which the run
# waits for next. At a fifth more tests than processors it leaves that build
# enough to end with the stage: the run takes as long as at twice as many, and
# no one test is more than a quarter of the stage (the longest sits through
# 2.3 s of the program's own animations).
first_test_jobs=$((jobs + (jobs + 4) / 5))
# A stage that fails leaves no build running behind it: each job started in the
# background is a process group of its own, stopped whole.
set -m
trap 'for job in $(jobs -p); do kill -- "-$job" 2>/dev/null || true; done' EXIT

# The program alone, as packagers build it: each with the name of its folder and
# its cmake arguments; all at once, since each is the program alone. Each built
# program is set aside as build-variants/NAME.program.
variants=(
  "gcc-release|-DCMAKE_CXX_COMPILER=g++ -DCMAKE_BUILD_TYPE=Release"
  "gcc-minsizerel|-DCMAKE_CXX_COMPILER=g++ -DCMAKE_BUILD_TYPE=MinSizeRel"
  "clang-release|-DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Release"
  "unhardened|-DCMAKE_CXX_COMPILER=g++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEMOLARINTA_HARDEN=OFF"
  # With the system's compiler, as build/ is made, whose objects it takes.
  "shared-runtime|-DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEMOLARINTA_STATIC_RUNTIME=OFF"
  # It compiles what shared-runtime does and links otherwise: it is made in
  # shared-runtime's folder once that one's program is set aside and its package
  # checked, so only what the change touches is made again.
  "shared-libs|-DVEMOLARINTA_STATIC_RUNTIME=ON -DBUILD_SHARED_LIBS=ON"
)
make_variant() {  # name folder cmake-arguments...
  local name=$1 dir=$2
  shift 2
  nice -n 10 cmake -S . -B "$dir" -DVEMOLARINTA_TESTS=OFF "${strict[@]}" "$@" &&
    nice -n 10 cmake --build "$dir" -j "$(((jobs + 3) / 4))" &&
    cp -p "$dir/vemolarinta" "build-variants/$name.program"
} > "build-variants/$1.log" 2>&1
# The package checks hold for a distribution's build on the shared C++ runtime too.
check_shared_runtime_package() {
  local dir=$PWD/build-variants/shared-runtime version
  version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$dir/CMakeCache.txt")
  bash tests/package/deb_check.sh "$dir" "$PWD" "$version" > "$dir-deb.log" 2>&1 && echo ok > "$dir-deb.status"
}
make_variants() {  # each in the background; their pids in variant_pids
  variant_pids=()
  for variant in "${variants[@]}"; do
    name=${variant%%|*}
    [ "$name" != shared-libs ] || continue
    read -ra args <<< "${variant#*|}"
    if [ "$name" = shared-runtime ]; then
      read -ra then_args <<< "${variants[-1]#*|}"
      { make_variant "$name" "build-variants/$name" "${args[@]}" "${cached[@]}" && check_shared_runtime_package
        make_variant shared-libs "build-variants/$name" "${then_args[@]}"; } &
    else
      make_variant "$name" "build-variants/$name" "${args[@]}" &
    fi
    variant_pids+=($!)
  done
}
mkdir -p build-variants
rm -f build-variants/*.program build-variants/*.status

# The same under the sanitizers, and the fuzzers. Optimised a little (-O1, as the
# sanitizers' own documents advise), with the assertions on: the tests run several
# times faster than at -O0, and each fuzz target tries as many inputs in its 10 s
# as it did in 40 s at -O0. scripts/fuzz.sh fuzzes for longer. The test files
# themselves at -O0, but for the two whose loops do the tests' work: that takes
# three-fifths off their compiling, the better part of this build's time, and
# costs their run little. Line tables are all the debug information a sanitizer's report
# uses (each frame's file and line), and take a sixth off the build besides. The
# standard headers the program's libraries share are parsed once, not once a
# file. The build holds a lock until it ends, however it ends, and the variants
# start when it is free.
mkdir -p build-sanitize
exec {building}> build-sanitize/building.lock
flock -x "$building"
{ CXX=clang++ nice -n 10 cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-gline-tables-only -O1" \
    -DVEMOLARINTA_TEST_FILES_OPTIONS=-O0 -DVEMOLARINTA_BUSY_TEST_FILES_OPTIONS=-O1 \
    -DVEMOLARINTA_PRECOMPILE_HEADERS=ON -DVEMOLARINTA_BENCH=ON -DVEMOLARINTA_SANITIZE=ON -DVEMOLARINTA_FUZZ=ON -DVEMOLARINTA_FUZZ_SECONDS=10 \
    "-DVEMOLARINTA_TEST_LOCALES=$PWD/build/tests/locales" "${strict[@]}" && nice -n 10 cmake --build build-sanitize -j "$jobs"; } > build-sanitize/build.log 2>&1 &
sanitize_build=$!
exec {building}>&-
{ flock build-sanitize/building.lock true
  make_variants
  for pid in "${variant_pids[@]}"; do wait "$pid" || true; done; } &
variant_builds=$!

echo "== build/: the program and its tests"
# The test files at -O0 but for the two busy ones at -O1: a quarter less of the
# test files' processor time than all at -O1, the tests as quick; the program and
# the emulators the tests run keep -O2.
# The package's test packs what was just built, so cpack's make pass over every
# target first (a second, on the stage's longest chain of tests) is left out.
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEMOLARINTA_TESTS=ON -DVEMOLARINTA_BENCH=ON \
  -DVEMOLARINTA_TEST_FILES_OPTIONS=-O0 -DVEMOLARINTA_BUSY_TEST_FILES_OPTIONS=-O1 -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON \
  "${strict[@]}" "${cached[@]}" >/dev/null
# The Linux console's machine needs nothing the build makes: its kernel is booted
# and saved meanwhile, and vt_console.boot then only adds the build's files.
vt_ahead=
if command -v python3 >/dev/null; then
  python3 tests/vt/vt_console_test.py ahead build/tests/vt/machine > build/vt-ahead.log 2>&1 &
  vt_ahead=$!
fi
cmake --build build -j "$jobs"
# Whatever went wrong ahead, vt_console.boot boots again and says so.
[ -z "$vt_ahead" ] || wait "$vt_ahead" || true

# The terminals whose packages are heavy are tried by scripts/test-heavy-terminals.sh.
(cd build && ctest --output-on-failure -j "$first_test_jobs" -LE heavy-terminals)

echo "== build-sanitize/: the same under the sanitizers, and the fuzzers"
wait "$sanitize_build" || { echo "FAIL: build-sanitize does not build"; cat build-sanitize/build.log; exit 1; }
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1
(cd build-sanitize && ctest --output-on-failure -j "$test_jobs" -LE 'package|heavy-terminals')
unset ASAN_OPTIONS UBSAN_OPTIONS

echo "== build-variants/: the program alone, as packagers build it"
failed=0
wait "$variant_builds" || true
for variant in "${variants[@]}"; do
  name=${variant%%|*}
  log=build-variants/$name.log
  if [ ! -f "build-variants/$name.program" ]; then
    echo "FAIL: $name does not build"; cat "$log" 2>/dev/null; failed=1; continue
  fi
  if grep -Ei 'warning' "$log"; then
    echo "FAIL: $name builds with warnings"; failed=1; continue
  fi
  hardening=$(bash tests/package/hardening.sh "build-variants/$name.program") && hardened=1 || hardened=0
  if [ "$name" = unhardened ]; then
    # Without the option only what the compiler and linker do of themselves.
    ((hardened == 0)) || { echo "FAIL: $name is hardened all the same"; failed=1; }
  else
    ((hardened == 1)) || { printf 'FAIL: %s is not hardened:\n%s\n' "$name" "$hardening"; failed=1; }
  fi
  echo "ok: $name builds without warnings$( [ "$name" = unhardened ] || echo ', hardened')"
done
# Installed, the program of the shared build finds all it needs: without a
# terminal it gets as far as saying so.
prefix=build-variants/shared-libs-installed
rm -rf "$prefix"
cmake --install build-variants/shared-runtime --prefix "$prefix" >/dev/null
cmp -s "$prefix/bin/vemolarinta" build-variants/shared-libs.program ||
  { echo "FAIL: the shared build installs another program"; failed=1; }
said=$(setsid -w "$prefix/bin/vemolarinta" < /dev/null 2>&1) && status=0 || status=$?
if [ "$status" = 1 ] && [[ $said == "vemolarinta: "* ]]; then
  echo "ok: the installed program of the shared build starts"
else
  echo "FAIL: the installed program of the shared build (status $status): $said"; failed=1
fi
if [ -f build-variants/shared-runtime-deb.status ]; then
  echo "ok: the package of the shared-runtime build passes its checks"
else
  echo "FAIL: the package of the shared-runtime build:"; cat build-variants/shared-runtime-deb.log; failed=1
fi
((failed == 0))
