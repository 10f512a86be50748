# Shared by the install and package checks: arguments, temporary folder, verdicts.
set -euo pipefail

build=$1 source=$2 version=$3
failures=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# Each tool with the Debian package that brings it, so a bare machine says what to install.
need() {
  local tool=$1 package=$2
  command -v "$tool" > /dev/null || { echo "FAIL: needs $tool (Debian package $package)"; exit 1; }
}

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

finish() {
  if ((failures)); then
    echo "$failures check(s) failed"
    exit 1
  fi
  echo "all checks passed"
}
