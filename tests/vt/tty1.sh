#!/bin/sh
# The user at tty1: a shell with job control that runs what the host writes to
# /run/tty1.in, one command a line, in the foreground, and writes each status
# (148 for a stopped job) to the FIFO /run/tty1.status, where the host waits for
# it: one status for each command, none missed or read twice.
set -m
while true; do
  # The shell's own children interrupt an open now and then: it is tried again.
  IFS= read -r line 2>/dev/null < /run/tty1.in || continue
  eval "$line"
  status=$?
  until echo "$status" 2>/dev/null > /run/tty1.status; do :; done
done
