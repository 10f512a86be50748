#!/bin/bash
# The README's screens are those the program shows now: a fresh capture into a
# temporary folder, text and pictures, must match README.md and doc/screens/, and
# the repo is left alone.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
out=$(mktemp -d "${TMPDIR:-/tmp}/vemo-screens.XXXXXX")
trap 'rm -rf "$out"' EXIT

before=$(cd "$root" && cat README.md doc/screens/* | md5sum)
bash "$root/scripts/capture-screens.sh" --program "$1" --output "$out"
for name in menu missing about prompt not_prime key encryption; do
  for kind in txt svg; do
    [ -s "$out/screens/$name.$kind" ] || { echo "FAIL: no $name.$kind captured" >&2; exit 1; }
  done
done
# The captures must be real screens, not empty files that would match anything stale.
grep -q 'n=143, d=7, e=103' "$out/screens/key.txt" || { echo "FAIL: no key line captured" >&2; exit 1; }
# The picture holds the cells tmux leaves out of a capture as only erased: the
# dialog's top row is blue from edge to edge.
grep -q '^<rect x="0" y="0" width="800" height="20" fill="#0000aa"/>$' "$out/screens/key.svg" ||
  { echo "FAIL: the key picture lacks the blue top row" >&2; exit 1; }
if ! diff -u "$root/README.md" "$out/README.md"; then
  echo "FAIL: README.md's screens are stale; run scripts/capture-screens.sh" >&2
  exit 1
fi
if ! diff -ru "$root/doc/screens" "$out/screens"; then
  echo "FAIL: doc/screens/ is stale; run scripts/capture-screens.sh" >&2
  exit 1
fi
after=$(cd "$root" && cat README.md doc/screens/* | md5sum)
[ "$before" = "$after" ] || { echo "FAIL: the capture changed the repo" >&2; exit 1; }
echo "ok: README screens current"
