#!/bin/bash
# Standard input a pipe with nothing in it yet: while the dialog waits on it, a
# stop, a resize and a vanished terminal are each dealt with at once, as at a key
# wait; the numbers arriving later are read as usual.
source "$(dirname "$0")/lib.sh" "$@"

mkfifo "$WORK/in"
to_dialog() {
  new_server
  exec 3>&- || true
  start_pane_wrapped "$1exec \"\$VEMO_REAL\" < '$WORK/in'" xterm-256color
  # Opening the pipe waits for the program to open its end.
  exec 3>"$WORK/in"
  open_dialog
}

# The waits of a reader, and a vanished terminal: each a test of its own under
# ctest; run by hand, the script plays both.
# variants: waits pane-killed
for variant in $(test_variants); do
  if [ "$variant" = waits ]; then
    to_dialog ""
    text_before=$(capture)
    stop_program
    expect_eq "the user's screen while stopped" "marker-before-start" "$(row 1)"
    : > "$WORK/resume"
    wait_flag alternate_on 1
    wait_still 'Vvedite pervoe chislo:'
    expect_eq "the dialog after the stop" "$text_before" "$(capture)"
    pass "stopped and continued while reading"

    shrink_to_notice
    tm resize-window -t e2e -x 80 -y 25
    wait_still 'Vvedite pervoe chislo:'
    expect_eq "the dialog after the resize" "$text_before" "$(capture)"
    pass "resized while reading"

    printf '3\n11\n' >&3
    wait_still 'n=33, d=3, e=7'
    keys Space
    wait_still 'Vvodite vash text dla shifrovaniya:'
    leave_dialog_and_exit
    expect_eq "exit status" 0 "$(wait_exit)"
    expect_given_back
    exec 3>&-
    expect_none_left
    pass "the numbers read once they came"
  else
    # Started as nohup starts it, the pane killed while the dialog waits on the pipe.
    to_dialog "trap '' HUP; "
    pid=$(program_pid)
    tm kill-pane -t e2e
    deadline=$((SECONDS + 5))
    while process_runs "$pid"; do
      if [ "$SECONDS" -ge "$deadline" ]; then
        kill -KILL "$pid" 2>/dev/null || true
        fail "still running 5 s after the pane was killed"
      fi
      sleep 0.02
    done
    exec 3>&-
    expect_none_left
    pass "the pane killed while reading, SIGHUP ignored"
  fi
done
