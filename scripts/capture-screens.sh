#!/usr/bin/env bash
# Captures the program's screens from a real terminal (tmux at 80x25), as plain
# text and as SVG pictures in their colours, and puts them into the README
# between its screens markers, so the README shows what the program shows.
#   scripts/capture-screens.sh                  build, write doc/screens/ and README.md
#   --program PATH   capture this binary instead of building one
#   --output DIR     write DIR/screens/ and DIR/README.md; the repo is left alone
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
  "$root/scripts/need.sh" capture
  cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEMOLARINTA_TESTS=OFF \
    -DCMAKE_COMPILE_WARNING_AS_ERROR=OFF >/dev/null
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
rm -f "$screens"/*.txt "$screens"/*.svg

source "$root/tests/e2e/lib.sh" "$program"
source "$root/tests/e2e/dialog_lib.sh"

start_pane xterm-256color LANG=C.UTF-8

# tmux leaves out of a capture the cells that were only erased, blue or not. A
# second tmux server shows the pane through a client on a terminal that cannot
# erase in colour, so that client writes every cell, and its pane has them all.
view() { tmux -L "$SOCKET-view" -f /dev/null "$@"; }
view_cleanup() {
  view kill-server >/dev/null 2>&1 || true
  rm -f "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$SOCKET-view"
  cleanup
}
trap view_cleanup EXIT
view new-session -d -s view -x 80 -y 25 \; set-option -g status off \; \
  set-option -g default-terminal tmux-256color \; set-option -g window-size manual \; \
  respawn-pane -k -t view "env -u TMUX tmux -L '$SOCKET' -f /dev/null attach-session -r -t e2e"

# Polls until the view shows what the pane shows and stays so for a few reads.
view_settled() {
  local want now previous="" same=0 deadline=$((SECONDS + 10))
  want=$(capture)
  while [ "$SECONDS" -lt "$deadline" ]; do
    now=$(view capture-pane -p -e -N -t view)
    if [ "$now" = "$previous" ] && [ "$(view capture-pane -p -t view)" = "$want" ]; then
      same=$((same + 1))
      [ "$same" -lt 3 ] || return 0
    else
      same=0 previous=$now
    fi
    sleep 0.02
  done
  fail "the view did not come to show the pane within 10 s"
}

# The screen now, as $1.txt and $1.svg; $2 is its caption.
captions=()
snapshot() {  # name caption
  capture > "$screens/$1.txt"
  view_settled
  view capture-pane -p -e -N -t view | perl "$root/scripts/screen-to-svg.pl" "$2" > "$screens/$1.svg"
  captions+=("$1|$2")
}

wait_still '< Enter >'
snapshot menu "The menu, as the program starts"

keys Right Enter
wait_still 'Отсутствуют данные'
snapshot missing "The run item before any data: the missing-data notice"
keys x
wait_still 'Выберите пункт меню'

keys Right Enter
wait_still 'Vemolarinta'
snapshot about "The about box, from the third item"
keys x y
wait_still 'Выберите пункт меню'

keys Left Left Enter
wait_still 'Vvedite pervoe chislo:'
snapshot prompt "The data dialog: its box grown on the blue screen, at the first prompt"
type_numbers 4 9
wait_still 'Nagmite lubyy klavishy'
snapshot not_prime "After 4 and 9: the notice that asks for primes"
keys x
wait_still 'Vvedite pervoe chislo:'
type_numbers 11 13
wait_still 'n=143, d=7, e=103'
snapshot key "After 11 and 13: the key line"

keys x
wait_still 'Vvodite vash text'
keys -l 'Hello'
numbers=$(cipher_text 103 143 Hello)
wait_still "${numbers% }"
snapshot encryption "Encryption: the cipher numbers of the keys H, e, l, l, o"

keys Escape
wait_still 'Нажмите < Enter >'
keys z
wait_still 'Выберите пункт меню'
keys Left Enter
[ "$(wait_exit)" = 0 ] || fail "the program did not end well"

# Each screen as its picture, with the text beside it for those who read text.
section() {
  local entry name caption
  for entry in "${captions[@]}"; do
    name=${entry%%|*} caption=${entry#*|}
    printf '%s:\n\n![%s](doc/screens/%s.svg)\n\n' "$caption" "$caption" "$name"
    printf '<details><summary>As text</summary>\n\n```\n'
    cat "$screens/$name.txt"
    printf '```\n\n</details>\n\n'
  done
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
