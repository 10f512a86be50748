#!/bin/sh
# The user at tty1: a shell with job control that runs what the host writes to
# /run/tty1.in, one command a line, in the foreground, and notes each status in
# /run/tty1.status (148 for a stopped job).
set -m
while true; do
  # The shell's own children interrupt the open now and then: it is tried again.
  IFS= read -r line 2>/dev/null < /run/tty1.in || continue
  eval "$line"
  echo "$?" > /run/tty1.status.new && mv /run/tty1.status.new /run/tty1.status
done
