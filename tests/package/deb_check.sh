#!/bin/bash
# Builds the Debian package into a temporary folder and checks its name, control
# fields, contents, dependencies and hardening, and what lintian says, without
# installing it.
#   deb_check.sh BUILD SOURCE VERSION              all of it
#   deb_check.sh BUILD SOURCE VERSION make DIR     only builds the package into DIR
#   deb_check.sh BUILD SOURCE VERSION contents DIR the checks but lintian's, on DIR's package
#   deb_check.sh BUILD SOURCE VERSION lintian DIR  lintian's alone, on DIR's package
# The three parts let ctest run lintian, the longest, beside the other checks.
. "$(dirname "$0")/common.sh"
part=${4:-all} packaged=${5:-$tmp/out}
case $part in
  all|make|contents|lintian) ;;
  *) echo "FAIL: no part $part (all, make, contents or lintian)"; exit 2 ;;
esac

need cpack cmake
need dpkg-deb dpkg
need dpkg-shlibdeps dpkg-dev
need readelf binutils
need file file
need lintian lintian
need dpkg-parsechangelog dpkg-dev

if [[ $part == all || $part == make ]]; then
  rm -rf "$packaged"
  cpack -G DEB -B "$packaged" --config "$build/CPackConfig.cmake" > "$tmp/cpack.log" 2>&1 ||
    { cat "$tmp/cpack.log"; exit 1; }
fi

arch=$(dpkg --print-architecture)
deb="$packaged/vemolarinta_${version}_${arch}.deb"
if [[ ! -f $deb ]]; then
  fail "no $(basename "$deb"); made: $(cd "$packaged" && echo *.deb)"
  finish
fi
[[ $part != make ]] || { finish; exit 0; }

# lintian with every tag shown, pedantic and experimental too: no error and no
# warning allowed. It ends with 2 for such a tag, 1 when it could not check at all.
# It takes the longest, so it reads the package while the checks below run. Most
# of a run is lintian loading its checks and their tags, not running them: two
# runs side by side, one with the first half of the checks (-C) and one with all
# the others (-X the same half), take two thirds of the time of one. Each name
# is the check's module path as lintian names it; a name lintian does not know
# fails the run, and -X takes whatever the list misses.
lintian_pids=()
if [[ $part != contents ]]; then
  checks=()
  if [[ -d /usr/share/lintian/lib/Lintian/Check ]]; then
    mapfile -t checks < <(cd /usr/share/lintian/lib/Lintian/Check && find . -name '*.pm' |
      sed -e 's|^\./||' -e 's|\.pm$||' -e 's/\([a-z0-9]\)\([A-Z]\)/\1-\2/g' | tr 'A-Z' 'a-z' | sort)
  fi
  run_lintian() {  # check selection...
    lintian --display-level '>=pedantic' --display-experimental --allow-root --tag-display-limit 0 \
      --fail-on error,warning "$@" "$deb" > "$tmp/lintian.${#lintian_pids[@]}.txt" 2>&1 &
    lintian_pids+=($!)
  }
  if ((${#checks[@]} >= 2)); then
    half=$(IFS=,; echo "${checks[*]:0:${#checks[@]}/2}")
    run_lintian -C "$half"
    run_lintian -X "$half"
  else
    run_lintian
  fi
  trap '((${#lintian_pids[@]} == 0)) || kill "${lintian_pids[@]}" 2>/dev/null; rm -rf "$tmp"' EXIT
fi
check_lintian() {
  echo "== lintian --pedantic"
  local i status tagged=0 broken=""
  for i in "${!lintian_pids[@]}"; do
    status=0
    wait "${lintian_pids[$i]}" || status=$?
    cat "$tmp/lintian.$i.txt"
    case $status in
      0) ;;
      2) tagged=1 ;;
      *) broken=$status ;;
    esac
  done
  lintian_pids=()
  if [[ -n $broken ]]; then
    fail "lintian could not check the package (status $broken)"
  elif ((tagged)); then
    fail "lintian reports errors or warnings"
  fi
}
if [[ $part == lintian ]]; then
  check_lintian
  finish
  exit 0
fi

field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == vemolarinta ]] || fail "Package is '$(field Package)'"
[[ $(field Version) == "$version" ]] || fail "Version is '$(field Version)'"
[[ $(field Architecture) == "$arch" ]] || fail "Architecture is '$(field Architecture)'"
[[ $(field Section) == education ]] || fail "Section is '$(field Section)'"
[[ $(field Maintainer) =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] || fail "Maintainer is '$(field Maintainer)'"
description=$(field Description)
summary=${description%%$'\n'*}
[[ -n $summary && $description == *$'\n '* ]] ||
  fail "Description needs a summary and a long text: '$description'"

# Where the console's font has no Cyrillic, the program loads one of console-setup's.
[[ $(field Recommends) == console-setup-linux ]] || fail "Recommends is '$(field Recommends)'"

# Exactly the program, its page, its keymap, its licence and changelog, owned by
# root, under /usr.
listing=$(dpkg-deb -c "$deb")
files=$(awk '$1 !~ /^d/ {print $1, $2, $6}' <<< "$listing" | sort)
expected=$(printf '%s\n' \
  '-rw-r--r-- root/root ./usr/share/man/man1/vemolarinta.1.gz' \
  '-rw-r--r-- root/root ./usr/share/doc/vemolarinta/copyright' \
  '-rw-r--r-- root/root ./usr/share/doc/vemolarinta/changelog.gz' \
  '-rw-r--r-- root/root ./usr/share/vemolarinta/pc-chords.map' \
  '-rwxr-xr-x root/root ./usr/bin/vemolarinta' | sort)
[[ $files == "$expected" ]] || fail "package files:"$'\n'"$files"$'\n'"expected:"$'\n'"$expected"
odd_dirs=$(awk '$1 ~ /^d/ && $1 != "drwxr-xr-x" {print $1, $6}' <<< "$listing")
[[ -z $odd_dirs ]] || fail "directories not drwxr-xr-x:"$'\n'"$odd_dirs"

root="$tmp/root"
dpkg-deb -x "$deb" "$root"
binary="$root/usr/bin/vemolarinta"
[[ $(file -b "$binary") == *ELF*', stripped'* ]] || fail "the packaged program is not a stripped ELF file: $(file -b "$binary")"
gzip -dc "$root/usr/share/man/man1/vemolarinta.1.gz" | cmp -s - "$source/doc/vemolarinta.1" ||
  fail "the packaged page differs from doc/vemolarinta.1"

# The changelog's newest entry is this version; the licence is LICENSE's.
changelog="$tmp/changelog"
gzip -dc "$root/usr/share/doc/vemolarinta/changelog.gz" > "$changelog"
logged=$(dpkg-parsechangelog -l "$changelog" -S Version)
[[ $logged == "$version" ]] || fail "the changelog's newest entry is $logged, not $version"
copyright="$root/usr/share/doc/vemolarinta/copyright"
head -n1 "$copyright" | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$' ||
  fail "the copyright file is not in the machine-readable format"
holder=$(sed -n 's/^Copyright \(.*\)/\1/p' "$source/LICENSE")
grep -q "^Copyright: [0-9]\{4\} $holder\$" "$copyright" || fail "the copyright file does not name '$holder'"
grep -q '^License: Expat$' "$copyright" || fail "the copyright file does not give the MIT (Expat) licence"
# The licence text as LICENSE has it, word for word.
[[ $(sed -n '/^License:/,$p' "$copyright" | tail -n +2 | sed 's/^ //; s/^\.$//' | tr -s ' \n' ' ') == \
   "$(sed -n '/^Permission/,$p' "$source/LICENSE" | tr -s ' \n' ' ')" ]] ||
  fail "the licence text in the copyright file is not LICENSE's"

echo "== hardening of the packaged program"
bash "$source/tests/package/hardening.sh" "$binary" || fail "the packaged program is not hardened"


# Every library the program needs must come from a package named in Depends, with
# the version bound that dpkg-shlibdeps takes from that library's symbols.
depends=$(field Depends)
echo "Depends: $depends"
declare -A bound=()
IFS=',' read -ra entries <<< "$depends"
for entry in "${entries[@]}"; do
  entry=${entry# }
  bound[${entry%% *}]=$entry
done

owner() {
  local path=$1 alternative
  case $path in
    /usr/*) alternative=${path#/usr} ;;
    *) alternative=/usr$path ;;
  esac
  { dpkg -S "$path" 2> /dev/null || dpkg -S "$alternative" 2> /dev/null; } | head -n1 | cut -d: -f1
}

needed=$(readelf -d "$binary" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
[[ -n $needed ]] || fail "the packaged program needs no shared library at all"
for soname in $needed; do
  # ldd names the dynamic loader by its path alone, without "=>".
  path=$(ldd "$binary" | awk -v so="$soname" '$1 == so && $2 == "=>" {print $3} $1 ~ "/" so "$" {print $1}')
  package=
  [[ -n $path ]] && package=$(owner "$path")
  if [[ -z $package ]]; then
    fail "no installed package holds $soname ($path)"
  elif [[ -z ${bound[$package]:-} ]]; then
    fail "$soname comes from $package, which Depends does not name"
  elif [[ ${bound[$package]} != "$package (>= "*")" ]]; then
    fail "Depends names $package without a version bound: '${bound[$package]}'"
  fi
done
[[ -n ${bound[libc6]:-} ]] || fail "Depends does not name libc6"
# The program reads the terminal descriptions itself.
[[ $needed != *libtinfo* && $needed != *libncurses* ]] || fail "the packaged program links ncurses' libraries: $needed"
[[ -z ${bound[libtinfo6]:-} ]] || fail "Depends names libtinfo6, which the program does not need"
# zlib is opened only when a console font is read: not linked, so not loaded at
# every start, yet named in Depends, which dpkg-shlibdeps cannot see to.
[[ $needed != *libz.so* ]] || fail "the packaged program links zlib, which it should open only to read a font"
[[ $(strings "$binary") == *libz.so.1* ]] || fail "the packaged program does not open libz.so.1 by that name"
[[ ${bound[zlib1g]:-} == "zlib1g (>= "*")" ]] || fail "Depends does not name zlib1g with a version bound: '$depends'"
# The C++ runtime is linked in, unless the build was asked for the shared one.
runtime=$(sed -n 's/^VEMOLARINTA_STATIC_RUNTIME:BOOL=//p' "$build/CMakeCache.txt")
cxx_runtime=$(grep -E '^(libstdc\+\+|libgcc_s|libm)\.so' <<< "$needed" || true)
if [[ $runtime == OFF ]]; then
  [[ $needed == *libstdc++.so* ]] || fail "built for the shared C++ runtime, yet the program does not need libstdc++"
  [[ -n ${bound[libstdc++6]:-} ]] || fail "Depends does not name libstdc++6"
else
  [[ -z $cxx_runtime ]] || fail "the C++ runtime is linked in, yet the program needs:"$'\n'"$cxx_runtime"
fi

[[ $part == contents ]] || check_lintian
finish
