#!/bin/bash
# Checks a built program for the hardening Debian gives its packages, from the
# binary alone (stripped or not): one line a feature, and exit status 1 when any
# is missing.
#   hardening.sh BINARY
set -euo pipefail
binary=$1
for tool in readelf objdump; do
  command -v "$tool" > /dev/null || { echo "FAIL: needs $tool (Debian package binutils)"; exit 1; }
done

missing=0
feature() {  # name, then the command that finds it
  local name=$1
  shift
  if "$@"; then
    echo "ok: $name"
  else
    echo "FAIL: no $name"
    missing=$((missing + 1))
  fi
}
matches() { grep -Eq -- "$1" <<< "$2"; }

header=$(readelf -hW "$binary")
segments=$(readelf -lW "$binary")
dynamic=$(readelf -dW "$binary")
imports=$(readelf --dyn-syms -W "$binary" | awk '$7 == "UND" {print $8}')

pie() { matches 'Type: +DYN' "$header" && matches '\(FLAGS_1\).*\bPIE\b' "$dynamic"; }
feature "position-independent executable (PIE)" pie
feature "stack protector (__stack_chk_fail)" matches '^__stack_chk_fail(@|$)' "$imports"
# Fortified calls go to glibc's checked copies, __snprintf_chk and the like.
feature "_FORTIFY_SOURCE (a checked libc call)" \
  matches '^__[a-z0-9_]+_chk(@|$)' "$(grep -v '^__stack_chk_fail' <<< "$imports" || true)"
feature "read-only relocations (GNU_RELRO)" matches '^ *GNU_RELRO ' "$segments"
feature "immediate binding (BIND_NOW)" matches '\(FLAGS\).*\bBIND_NOW\b|\(FLAGS_1\).*\bNOW\b' "$dynamic"

# Control-flow protection marks every function that may be reached indirectly
# with endbr64. Debian's own start-up files bring a couple; the program, hundreds.
# (The linker drops the ELF note, since those start-up files lack it.)
if matches 'Machine: +Advanced Micro Devices X86-64' "$header"; then
  landings=$(objdump -d --no-show-raw-insn "$binary" | grep -c $'\tendbr64' || true)
  feature "control-flow protection ($landings endbr64 landing pads)" test "$landings" -gt 20
else
  echo "skipped: control-flow protection is checked on x86-64 only"
fi

((missing == 0)) || exit 1
