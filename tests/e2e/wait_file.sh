# Polls until a file appears, for the end-to-end tests in tmux and in a real
# terminal alike; `fail` is theirs. Bounded: 10 s.
wait_file() {  # path [what to say when it does not come]
  local deadline=$((SECONDS + 10))
  while [ ! -f "$1" ]; do
    [ "$SECONDS" -lt "$deadline" ] || fail "${2:-no $1 within 10 s}"
    sleep 0.02
  done
}
