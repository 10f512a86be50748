#!/bin/bash
# Each signal that ends the program by default still ends it by that signal, with
# the terminal given back first.
source "$(dirname "$0")/lib.sh" "$@"

# Each signal a pane of its own; ctest runs these groups, the ignored signals and
# the terminal gone as tests of their own. Run by hand, the script plays them all.
# variants: common rare ignored terminal-gone
declare -A signals=([common]="TERM:143 HUP:129 INT:130 QUIT:131 PIPE:141 USR1:138 ALRM:142"
                    [rare]="XFSZ:153 TRAP:133 IO:157 PWR:158 STKFLT:144 RTMIN:162 RTMAX:192")
for variant in $(test_variants); do
  case $variant in
    common|rare)
      for case in ${signals[$variant]}; do
        sig=${case%%:*} expected=${case#*:}
        new_server
        start_pane xterm-256color
        wait_still '< Enter >'
        kill -"$sig" "$(program_pid)"
        expect_eq "SIG$sig: exit status" "$expected" "$(wait_exit)"
        expect_given_back
        pass "SIG$sig"
      done ;;
    ignored)
      # A signal the caller ignored stays ignored: the program runs on.
      new_server
      start_pane_wrapped "trap '' USR1 RTMIN; exec \"\$VEMO_REAL\"" xterm-256color
      wait_still '< Enter >'
      kill -USR1 "$(program_pid)"
      kill -RTMIN "$(program_pid)"
      keys Right
      wait_for "10:0/7 10:0/2 24:0/7 36:7/7" menu_runs  # still running, keys work
      keys Right Right Enter
      expect_eq "exit status" 0 "$(wait_exit)"
      expect_given_back
      pass "ignored signals stay ignored" ;;
    terminal-gone)
      # The terminal itself gone: the program must not outlive it.
      new_server
      start_pane xterm-256color
      wait_still '< Enter >'
      pid=$(program_pid)
      tm kill-server
      deadline=$((SECONDS + 10))
      while process_runs "$pid"; do
        [ "$SECONDS" -lt "$deadline" ] || fail "the program outlived its terminal"
        sleep 0.02
      done
      pass "terminal gone" ;;
  esac
done
