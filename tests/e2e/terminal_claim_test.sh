#!/bin/bash
# One instance per terminal, whatever the temporary and runtime directories are
# like and whoever runs the two: the second is refused, naming the first when it
# may see it, the modes are the user's once both end, and no file is made
# anywhere. Where no lock can be taken at all, a second instance is refused as
# it finds the terminal raw.
#   files:*    two instances of one user, in a mount namespace of their own with
#              a fresh /tmp and /run/user: TMPDIR missing and XDG_RUNTIME_DIR a
#              file; both read-only; a runtime directory as a login makes it
#   users:*    root and nobody on a terminal owned, at mode 620, by the first
#   unclaimed  two instances of nobody that are lent no descriptor of root's terminal
# variants: files:missing files:readonly files:login users:root-first users:nobody-first unclaimed
source "$(dirname "$0")/lib.sh" "$@"
source "$(dirname "$0")/two_instances.sh"

NOBODY=(setpriv --reuid=65534 --regid=65534 --clear-groups)

skip() { echo "SKIP: $*"; exit 77; }

# A copy of the program in the work folder, which the namespace keeps in sight
# wherever the build is (under /tmp too), at modes that let nobody run it.
chmod 711 "$WORK"
mkdir -m 755 "$WORK/shared"
cp "$PROG" "$WORK/shared/vemolarinta"
PROG=$WORK/shared/vemolarinta
nobody_may_run() {
  "${NOBODY[@]}" test -x "$PROG" || skip "nobody cannot run the program's copy in $WORK"
}

# The pane runs `setup`, lists what is in /tmp and /run/user (this test's folder
# aside), starts the first instance in the background of its job, the second
# once $WORK/go2 appears, and once the first has ended lists the files again.
# `first` and `second` are the commands that run them, the program's path last.
start_two() {  # setup first second [unshare]
  new_server
  rm -f "$WORK/go2" "$WORK/second.status" "$WORK/files.after"
  cat > "$WORK/inner.sh" <<SCRIPT
cd '$WORK' || exit 2
$1
list() { find /tmp /run/user -path '$WORK' -prune -o -printf '%p %y %m %u\n' | sort; }
list > '$WORK/files.before'
$2 "\$VEMO_REAL" 2> '$WORK/first.err' & first=\$!; echo \$first > '$WORK/first.pid'
for ((i = 0; i < 3000; i++)); do [ ! -f '$WORK/go2' ] || break; sleep 0.02; done  # a minute at most
stty -g > '$WORK/stty.second.before'
$3 "\$VEMO_REAL" 2> '$WORK/second.err'; echo \$? > '$WORK/second.part'
stty -g > '$WORK/stty.second.after'; mv '$WORK/second.part' '$WORK/second.status'
wait \$first; status=\$?
list > '$WORK/files.part'; mv '$WORK/files.part' '$WORK/files.after'
exit \$status
SCRIPT
  start_pane_wrapped "export VEMO_REAL; exec ${4:-} bash '$WORK/inner.sh'" xterm-256color
  wait_text_within 30 '< Enter >'
}

exit_first() {
  exit_first_instance
  wait_file "$WORK/files.after"
  # Without a namespace of its own, others' files come and go meanwhile.
  [ -z "$namespace" ] ||
    expect_eq "files in /tmp and /run/user" "$(cat "$WORK/files.before")" "$(cat "$WORK/files.after")"
}

# The pane's terminal, as a login leaves it: its user's, at mode 620.
own_terminal() { echo "chown $1:tty \"\$(tty)\" && chmod 620 \"\$(tty)\" || exit 2"; }

# A /tmp and a /run/user of the test's own, so that what others make meanwhile
# does not count: made in the work folder, which the new /tmp shows where it was
# (most often under the old one), then moved into place.
inside=${WORK#/tmp/}
fresh="mkdir new-tmp new-run && mount -t tmpfs tmpfs new-tmp && mount -t tmpfs tmpfs new-run &&
{ [ '$inside' = '$WORK' ] || { mkdir -p 'new-tmp/$inside' && mount --bind '$WORK' 'new-tmp/$inside'; }; } &&
{ [ ! -d /run/user ] || mount --move new-run /run/user; } && mount --move new-tmp /tmp || exit 2"
namespace="unshare --mount --propagation private"
if ! unshare --mount true 2>/dev/null; then
  case ${VEMO_VARIANT:-} in files:*) skip "cannot make a mount namespace here (needs root)" ;; esac
  namespace="" fresh=":"
fi
# Nobody's standard streams on no terminal: then nobody has no descriptor of it.
alone="sh -c 'exec \"\$0\" < /dev/null > /dev/null'"

case ${VEMO_VARIANT:?run as one of: $(sed -n 's/^# variants: *//p' "$0")} in
  files:*)
    uid=$(id -u)
    case ${VEMO_VARIANT#files:} in
      missing)
        setup="$fresh; : > /tmp/runtime; export TMPDIR=/tmp/missing XDG_RUNTIME_DIR=/tmp/runtime" ;;
      readonly)
        setup="$fresh; mount -o remount,ro /tmp && mount -o remount,ro /run/user || exit 2
unset TMPDIR XDG_RUNTIME_DIR" ;;
      login)
        setup="$fresh; mkdir -m 700 /run/user/$uid; unset TMPDIR; export XDG_RUNTIME_DIR=/run/user/$uid" ;;
    esac
    start_two "$setup" "" "" "$namespace"
    second_says "the terminal is in use by vemolarinta, process $(cat "$WORK/first.pid")"
    ;;
  users:*)
    [ "$(id -u)" = 0 ] || skip "two users need root"
    nobody_may_run
    if [ "$VEMO_VARIANT" = users:root-first ]; then
      start_two "$fresh; $(own_terminal root)" "" "${NOBODY[*]}" "$namespace"
      # Root's processes are not nobody's to look into.
      second_says "the terminal is in use by vemolarinta, in a process this user cannot see"
    else
      start_two "$fresh; $(own_terminal nobody)" "${NOBODY[*]}" "" "$namespace"
      second_says "the terminal is in use by vemolarinta, process $(cat "$WORK/first.pid")"
    fi
    ;;
  unclaimed)
    [ "$(id -u)" = 0 ] || skip "two users need root"
    nobody_may_run
    # Nobody may not open root's terminal and is lent none of its descriptors, so
    # no lock can be taken: the first starts on the cooked terminal, the second
    # finds it raw.
    start_two "$fresh; $(own_terminal root)" "${NOBODY[*]} $alone" "${NOBODY[*]} $alone" "$namespace"
    second_says "the terminal is in raw mode already \\(-icanon -echo\\) and no lock could be taken on it to tell whether another instance runs there; once nothing runs on it, stty sane sets it back"
    ;;
esac
exit_first
pass "$VEMO_VARIANT: the second refused, the modes given back${namespace:+, no file made}"
