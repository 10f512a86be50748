#!/bin/bash
# The pane killed under the program: it ends and leaves nothing running or
# spinning, at the menu, while a number is typed, during the box's animation,
# while the too-small notice stands and while stopped; also when it was started
# with SIGHUP ignored (as nohup starts it), when only the vanished terminal can
# tell it to end.
# variants: plain:menu plain:typing plain:animation plain:notice plain:stopped nohup:menu nohup:typing nohup:animation nohup:notice nohup:stopped
source "$(dirname "$0")/lib.sh" "$@"

kill_and_check() {  # what
  local pid
  pid=$(program_pid)
  process_runs "$pid" || fail "$1: the program ended before the pane was killed"
  tm kill-pane -t e2e
  local deadline=$((SECONDS + 5))
  while process_runs "$pid"; do
    if [ "$SECONDS" -ge "$deadline" ]; then
      local state
      state=$(ps -o stat=,time=,wchan= -p "$pid" || true)
      kill -KILL "$pid" 2>/dev/null || true
      fail "$1: still running 5 s after the pane was killed ($state)"
    fi
    sleep 0.02
  done
  expect_none_left
  pass "$1"
}

# Run by hand, it plays every variant.
for variant in $(test_variants); do
  how=${variant%%:*} at=${variant#*:}
  new_server
  if [ "$how" = nohup ]; then
    start_pane_wrapped "trap '' HUP; exec \"\$VEMO_REAL\"" xterm-256color
  else
    start_pane xterm-256color
  fi
  wait_still '< Enter >'
  case $at in
    typing)
      keys Enter
      wait_still 'Vvedite pervoe chislo:'
      keys 4 2
      wait_still '^ +42 *$'
      ;;
    animation)
      # Twenty frames of 45 ms: the pane goes while they run.
      keys Enter
      ;;
    notice)
      tm resize-window -t e2e -x 60 -y 20
      wait_still 'Need 80x25, now 60x20'
      ;;
    stopped)
      kill -TSTP "$(program_pid)"
      wait_file "$WORK/stopped"
      ;;
  esac
  kill_and_check "$how: the pane killed ($at)"
done
