#!/bin/bash
# With the C++ runtime linked in, the program carries only the parts it calls: the
# streams and their locales (std::locale with its time_get, money_get and the
# rest) would more than double its code and its resident memory at the start.
set -euo pipefail
program=$1
symbols=$(nm -C "$program")
if grep -q 'std::locale::locale()' <<<"$symbols"; then
  echo "FAIL: $program carries the C++ streams' locales (an <fstream> or <sstream> in the program?)"
  exit 1
fi
echo "ok: no C++ stream locales in $program"
