#!/bin/bash
# Builds the Debian package into a temporary folder and checks its name, control
# fields, contents and dependencies without installing it.
. "$(dirname "$0")/common.sh"

need cpack cmake
need dpkg-deb dpkg
need dpkg-shlibdeps dpkg-dev
need readelf binutils
need file file

cpack -G DEB -B "$tmp/out" --config "$build/CPackConfig.cmake" > "$tmp/cpack.log" 2>&1 ||
  { cat "$tmp/cpack.log"; exit 1; }

arch=$(dpkg --print-architecture)
deb="$tmp/out/vemolarinta_${version}_${arch}.deb"
if [[ ! -f $deb ]]; then
  fail "no $(basename "$deb"); made: $(cd "$tmp/out" && echo *.deb)"
  finish
fi

field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == vemolarinta ]] || fail "Package is '$(field Package)'"
[[ $(field Version) == "$version" ]] || fail "Version is '$(field Version)'"
[[ $(field Architecture) == "$arch" ]] || fail "Architecture is '$(field Architecture)'"
[[ $(field Section) == games ]] || fail "Section is '$(field Section)'"
[[ $(field Maintainer) =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] || fail "Maintainer is '$(field Maintainer)'"
description=$(field Description)
summary=${description%%$'\n'*}
[[ -n $summary && $description == *$'\n '* ]] ||
  fail "Description needs a summary and a long text: '$description'"

# Exactly the program and its page, owned by root, under /usr.
listing=$(dpkg-deb -c "$deb")
files=$(awk '$1 !~ /^d/ {print $1, $2, $6}' <<< "$listing" | sort)
expected=$(printf '%s\n' \
  '-rw-r--r-- root/root ./usr/share/man/man6/vemolarinta.6.gz' \
  '-rwxr-xr-x root/root ./usr/bin/vemolarinta' | sort)
[[ $files == "$expected" ]] || fail "package files:"$'\n'"$files"$'\n'"expected:"$'\n'"$expected"

root="$tmp/root"
dpkg-deb -x "$deb" "$root"
binary="$root/usr/bin/vemolarinta"
[[ $(file -b "$binary") == *ELF*', stripped'* ]] || fail "the packaged program is not a stripped ELF file: $(file -b "$binary")"
gzip -dc "$root/usr/share/man/man6/vemolarinta.6.gz" | cmp -s - "$source/doc/vemolarinta.6" ||
  fail "the packaged page differs from doc/vemolarinta.6"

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
  path=$(ldd "$binary" | awk -v so="$soname" '$1 == so {print $3}')
  package=$(owner "$path")
  if [[ -z $package ]]; then
    fail "no installed package holds $soname ($path)"
  elif [[ -z ${bound[$package]:-} ]]; then
    fail "$soname comes from $package, which Depends does not name"
  elif [[ ${bound[$package]} != "$package (>= "*")" ]]; then
    fail "Depends names $package without a version bound: '${bound[$package]}'"
  fi
done
[[ -n ${bound[libc6]:-} ]] || fail "Depends does not name libc6"
[[ $needed == *libtinfo.so* ]] || fail "the packaged program does not link the terminfo library"
[[ -n ${bound[libtinfo6]:-} ]] || fail "Depends does not name libtinfo6"

finish
