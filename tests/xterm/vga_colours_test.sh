#!/bin/bash
# The colours a person sees in a real xterm are the VGA text palette's, whatever
# xterm's own palette: the menu, the data dialog and the about box, sampled from
# screenshots, in xterm-256color at 80x25 and, centred, in a larger window. The
# yellow prompt stays readable on its box.
source "$(dirname "$0")/lib.sh" "$@"
source "$HERE/colours.sh"

# Each size starts one xterm; ctest runs each as a test of its own. Run by hand,
# the script plays both.
# variants: 80x25 100x31
for size in $(test_variants); do
  case $size in
    80x25) check_screens xterm-256color xterm-256color 80x25 ;;
    *) check_screens "a larger window" xterm-256color "$size" ;;
  esac
done
