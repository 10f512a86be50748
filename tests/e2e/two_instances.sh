# What the tests of two instances on one terminal share: the second's refusal,
# and the first's exit once it has gone. The second notes its status, its
# standard error and the modes before and after it in the work folder; it starts
# when go2 appears.

second_says() {  # what the message must match
  : > "$WORK/go2"
  wait_file "$WORK/second.status"
  expect_eq "the second's status" 1 "$(cat "$WORK/second.status")"
  grep -Eq "^vemolarinta: $1\$" "$WORK/second.err" || fail "the second said: [$(cat "$WORK/second.err")]"
  expect_eq "modes left by the second" "$(cat "$WORK/stty.second.before")" "$(cat "$WORK/stty.second.after")"
}

# The first instance leaves by its exit item and gives the terminal back.
exit_first_instance() {
  keys Left Enter
  expect_eq "exit status" 0 "$(wait_exit)"
  expect_given_back
  expect_eq "nothing on the first's stderr" "" "$(cat "$WORK/first.err")"
}
