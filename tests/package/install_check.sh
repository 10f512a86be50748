#!/bin/bash
# Installs the built tree under a fresh prefix and checks what lands there and
# that the manual page reads cleanly.
. "$(dirname "$0")/common.sh"

need cmake cmake
need man man-db
need groff groff-base
need lexgrog man-db
need gzip gzip

# A blank in the prefix catches install rules that forget to quote.
prefix="$tmp/a prefix"
cmake --install "$build" --prefix "$prefix" > "$tmp/install.log" || { cat "$tmp/install.log"; exit 1; }

binary="$prefix/bin/vemolarinta"
if [[ ! -x $binary ]]; then
  fail "bin/vemolarinta is not installed as an executable"
elif ! cmp -s "$binary" "$build/vemolarinta"; then
  fail "bin/vemolarinta is not the program just built"
fi

page="$prefix/share/man/man1/vemolarinta.1.gz"
[[ -f $page ]] || page="${page%.gz}"
if [[ ! -f $page ]]; then
  fail "share/man/man1/vemolarinta.1(.gz) is not installed"
  finish
fi

plain="$tmp/vemolarinta.1"
if [[ $page == *.gz ]]; then
  gzip -t "$page" || fail "the installed page is not sound gzip"
  gzip -dc "$page" > "$plain"
  # Byte 3 holds the gzip flags (8: a file name follows), bytes 4-7 the time stamp.
  read -r flags t0 t1 t2 t3 < <(od -An -tu1 -j3 -N5 "$page")
  ((flags & 8)) && fail "the gzipped page carries a file name"
  ((t0 + t1 + t2 + t3)) && fail "the gzipped page carries a time stamp"
else
  cp "$page" "$plain"
fi
cmp -s "$plain" "$source/doc/vemolarinta.1" || fail "the installed page differs from doc/vemolarinta.1"

# The keymap for the Linux console, as the source has it.
keymap="$prefix/share/vemolarinta/pc-chords.map"
cmp -s "$keymap" "$source/data/pc-chords.map" || fail "share/vemolarinta/pc-chords.map is not data/pc-chords.map"

# The licence goes with the program, as it asks; these five files and no others.
docs="$prefix/share/doc/vemolarinta"
[[ -f $docs/copyright ]] && grep -qF "$(sed -n 's/^Copyright //p' "$source/LICENSE")" "$docs/copyright" ||
  fail "share/doc/vemolarinta/copyright does not hold the licence"
changelog=$docs/changelog.gz
[[ -f $changelog ]] || changelog=${changelog%.gz}
expected=$(printf '%s\n' "$binary" "$page" "$keymap" "$docs/copyright" "$changelog" | sort)
actual=$(find "$prefix" -type f | sort)
[[ $actual == "$expected" ]] || fail "unexpected installed files:"$'\n'"$actual"

for device in ps utf8 ascii; do
  warnings=$(groff -ww -z -man -T"$device" "$plain" 2>&1)
  [[ -z $warnings ]] || fail "groff -ww -T$device warns:"$'\n'"$warnings"
done

for locale in C C.UTF-8; do
  if ! LC_ALL=$locale MANWIDTH=80 MANPAGER=cat man --warnings -l "$page" > "$tmp/page.txt" 2> "$tmp/man.err"; then
    fail "man -l fails under $locale"
  fi
  [[ -s $tmp/man.err ]] && fail "man -l under $locale says:"$'\n'"$(cat "$tmp/man.err")"
done

# The rendered page under the C locale: its header, footer, sections and the facts
# a user comes to the page for.
# Runs of blanks squeezed to one, so that a pattern's words match however the lines
# are justified.
rendered=$(tr -s ' ' < "$tmp/page.txt")
expect() {
  grep -qE -- "$1" <<< "$rendered" || fail "the rendered page lacks /$1/"
}
expect '^VEMOLARINTA\(1\) .* VEMOLARINTA\(1\)$'
expect "^vemolarinta $version "
for section in NAME SYNOPSIS DESCRIPTION 'STANDARD INPUT' 'STANDARD OUTPUT' ENVIRONMENT \
               TERMINALS 'EXIT STATUS' FILES; do
  expect "^$section\$"
done
expect '^ +Left, Right$'
expect '^ +Enter +Run the highlighted item'
expect '^ +Esc +Ends the dialog'
expect '80 columns wide and 25 rows high'
expect '^ +xterm -geometry 80x25 \(with'
expect '^ +A lesson in class$'
expect '^ +TERM +The +type +of +the +terminal'
expect '^ +LC_ALL, LC_CTYPE, LANG$'
expect '^ +/dev/tty$'
expect '^ +0 +The exit item was chosen'
expect '^ +1 +There +is +no +controlling +terminal'

# whatis and apropos find the page by its NAME line.
whatis_line=$(lexgrog "$plain" 2>&1) || fail "lexgrog cannot parse the NAME section: $whatis_line"
[[ $whatis_line == *'"vemolarinta - '* ]] || fail "lexgrog reads the NAME line as: $whatis_line"

finish
