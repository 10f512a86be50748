#!/usr/bin/env bash
# Makes sure the Debian packages a build needs are here. As root with apt-get it
# installs what is missing; otherwise it names the missing packages and fails.
#   scripts/need.sh run       what building and starting the program needs
#   scripts/need.sh bench     what building and playing the benchmark needs
#   scripts/need.sh capture   what capturing the README's screens needs
#   scripts/need.sh test      what building and running every test needs
#   scripts/need.sh heavy-terminals  that, and the terminals whose packages are heavy
set -euo pipefail

run_packages=(cmake make g++ zlib1g-dev)
# The benchmark's reference is an ncursesw program; its tour needs forkpty, which
# g++ brings with the C library.
bench_packages=("${run_packages[@]}" libncurses-dev)
capture_packages=("${run_packages[@]}" tmux)
# libncurses-dev: ncurses, what the tests hold the program's reading of terminal
# descriptions and their strings to, and the benchmark's reference.
# locales: the sources from which the glyph tests make single-byte locales.
# ncurses-term: the tests load real descriptions beyond ncurses-base's, such as one
# that counts colours as the PC does (setf).
# mosh: a terminal that answers only the device attributes, between tmux and the program.
# screen: GNU screen, whose alternate screen is off by default, so that rmcup does nothing.
# xvfb to fonts-dejavu-core: the program in a real xterm, typed at and photographed;
# kitty: the terminal of the kitty keyboard protocol, under Xvfb too; rxvt-unicode,
# stterm and pterm: the other light terminals of the manual page's table;
# openssh-client, putty and putty-tools: PuTTY and ssh -t logging in to an sshd
# of the test's own on the loopback, where openssh-server is installed. It is not
# installed here: on most systems the package starts an SSH server for good.
# ccache: build/'s objects taken by the build of the same files for the shared C++
# runtime instead of compiled again.
# qemu-system-x86 to python3: the program on a real Linux console, in QEMU with an
# initramfs of busybox, kbd's tools, console-setup's fonts and keymap (ckbcomp).
test_packages=("${run_packages[@]}" libncurses-dev libgtest-dev libvterm-dev tmux clang libclang-rt-14-dev ncurses-term
               dpkg-dev binutils file gzip man-db groff-base procps util-linux lintian locales mosh screen
               xvfb xterm xdotool imagemagick x11-utils fonts-dejavu-core kitty rxvt-unicode stterm pterm
               openssh-client putty putty-tools
               ccache qemu-system-x86 busybox-static kbd console-setup-linux console-setup cpio python3)
# Terminals that bring a desktop's worth of libraries with them: tried by
# scripts/test-heavy-terminals.sh, not by scripts/test.sh; dbus-x11 gives GNOME
# Terminal the session bus it needs.
heavy_terminal_packages=("${test_packages[@]}" konsole gnome-terminal xfce4-terminal alacritty sakura dbus-x11)

case "${1:-run}" in
  run) wanted=("${run_packages[@]}") ;;
  bench) wanted=("${bench_packages[@]}") ;;
  capture) wanted=("${capture_packages[@]}") ;;
  test) wanted=("${test_packages[@]}") ;;
  heavy-terminals) wanted=("${heavy_terminal_packages[@]}") ;;
  *) echo "usage: $0 run|bench|capture|test|heavy-terminals" >&2; exit 2 ;;
esac

missing=()
for pkg in "${wanted[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
  [[ $status == *"install ok installed"* ]] || missing+=("$pkg")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "vemolarinta needs these Debian packages: ${missing[*]}" >&2
if [[ $(id -u) -eq 0 ]] && command -v apt-get >/dev/null; then
  echo "installing them with apt-get..." >&2
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq >&2
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
else
  echo "install them with: sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
