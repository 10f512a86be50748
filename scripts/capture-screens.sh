#!/usr/bin/env bash
# Captures the program's screens from a real terminal (tmux at 80x25) as plain text
# and puts them into the README between its screens markers, so the README shows
# what the program shows.
#   scripts/capture-screens.sh                  build, write doc/screens/ and README.md
#   --program PATH   capture this binary instead of building one
#   --output DIR     write DIR/screens/*.txt and DIR/README.md; the repo is left alone
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
program="" output=""
while [ $# -gt 0 ]; do
  case $1 in
    --program) program=$2; shift 2 ;;
    --output) output=$2; shift 2 ;;
    *) echo "usage: $0 [--program PATH] [--output DIR]" >&2; exit 2 ;;
  esac
done

if [ -z "$program" ]; then
  "$root/scripts/need.sh" run
  cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$root/build" --target vemolarinta -j "$(nproc)" >/dev/null
  program=$root/build/vemolarinta
fi
command -v tmux >/dev/null || { echo "capturing the screens needs tmux" >&2; exit 1; }
if [ -n "$output" ]; then
  screens=$output/screens readme_out=$output/README.md
else
  screens=$root/doc/screens readme_out=$root/README.md
fi
mkdir -p "$screens"

source "$root/tests/e2e/lib.sh" "$program"
source "$root/tests/e2e/dialog_lib.sh"

start_pane xterm-256color LANG=C.UTF-8
wait_still '< Enter >'
capture > "$screens/menu.txt"

keys Right Right Enter
wait_still 'Vemolarinta'
capture > "$screens/about.txt"
keys x y
wait_still 'Выберите пункт меню'

keys Left Left Enter
wait_still 'Vvedite pervoe chislo:'
keys 1 1 Enter
wait_still 'Vvedite vtoroe chislo:'
keys 1 3 Enter
wait_still 'n=143, d=7, e=103'
capture > "$screens/key.txt"

keys x
wait_still 'Vvodite vash text'
keys -l 'Hello'
numbers=$(cipher_text 103 143 Hello)
wait_still "${numbers% }"
capture > "$screens/encryption.txt"

keys Escape
wait_still 'Нажмите < Enter >'
keys z
wait_still 'Выберите пункт меню'
keys Left Enter
[ "$(wait_exit)" = 0 ] || fail "the program did not end well"

section() {
  local caption name
  while IFS='|' read -r name caption; do
    printf '%s\n\n```\n' "$caption"
    cat "$screens/$name.txt"
    printf '```\n\n'
  done <<'LIST'
menu|The menu, as the program starts:
about|The about box, from the third item:
key|The data dialog after 11 and 13, with its key line:
encryption|Encryption: the cipher numbers of the keys H, e, l, l, o:
LIST
}
section > "$WORK/section.md"

readme=$root/README.md
grep -q '^<!-- screens:start -->$' "$readme" && grep -q '^<!-- screens:end -->$' "$readme" \
  || fail "README.md has no screens markers"
awk -v section="$WORK/section.md" '
  /^<!-- screens:end -->$/ { skipping = 0 }
  !skipping { print }
  /^<!-- screens:start -->$/ {
    while ((getline line < section) > 0) print line
    skipping = 1
  }' "$readme" > "$WORK/README.md"
cp "$WORK/README.md" "$readme_out"
