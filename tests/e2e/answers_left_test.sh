#!/bin/bash
# Started from an interactive bash and left at once, five times: every answer of
# tmux to the program's questions is taken by the program, none typed at the
# shell's next line.
source "$(dirname "$0")/lib.sh" "$@"

tm new-session -d -s e2e -x 80 -y 25 \; set-option -g default-terminal xterm-256color \; \
  set-option -g status off \; set-option -g window-size manual \; \
  respawn-pane -k -t e2e "env PS1='shell> ' TERM=xterm-256color bash --norc --noprofile -i"
wait_still '^shell>$'
# How many times the program was started, and the pane's last line.
prompt_after_runs() {
  local text
  text=$(capture)
  printf '%s %s' "$(grep -c -F "shell> '$PROG'" <<<"$text")" "$(grep -v '^$' <<<"$text" | tail -1)"
}

for i in 1 2 3 4 5; do
  # The command, then Left (to the exit item) and Enter, in one write.
  keys "'$PROG'" Enter Left Enter
  # Once the shell's prompt is back after the program (the i-th command line
  # above it), a command typed there must be all its line.
  wait_for "$i shell>" prompt_after_runs
  keys "echo done-$i" Enter
  wait_still "^done-$i$"
  line=$(capture | grep -F "echo done-$i" | tail -1)
  expect_eq "the shell's line after start and leave $i" "shell> echo done-$i" "$line"
done
pass "nothing of the answers reaches the shell"
