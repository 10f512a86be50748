#!/bin/bash
# Standard output a pipe whose reader has gone: the key line cannot be written.
# The program gives the terminal back before it ends by SIGPIPE, as a program
# writing to a closed pipe does.
source "$(dirname "$0")/lib.sh" "$@"

# The reader is gone before the program writes anything.
start_pane_wrapped "exec \"\$VEMO_REAL\" > >(exec true)" xterm-256color
wait_still '< Enter >'
keys Enter
wait_still 'Vvedite pervoe chislo:'
type_numbers 3 11
# The key line went to the pipe's block, not the screen; a key, then one to encrypt.
wait_keys_taken
keys Space
wait_keys_taken
keys a Escape
wait_still 'Нажмите'
keys x
wait_still '< Enter >'
# At the end the block is written to the pipe that has no reader.
keys Left Enter
expect_eq "exit status (128 + SIGPIPE)" 141 "$(wait_exit)"
expect_given_back
expect_none_left
pass "closed standard output"
