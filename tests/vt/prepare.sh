#!/usr/bin/env bash
# Makes the test machine in $1 (a folder of the build tree): the distribution's
# kernel, taken out of its package without installing it (that would run its
# boot hooks), and an initramfs with busybox, kbd's tools, console-setup's fonts
# and keymap, the program $2 with the libraries it links, the packaged keymap $3,
# the console probe $4 and the console reader $5. The kernel's package is kept,
# and the initramfs is made again only when one of its parts is newer.
# Exit status 77: something the machine needs cannot be had here.
set -euo pipefail
out=$1 program=$2 keymap=$3 probe=$4 reader=$5
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out"
skip() { echo "SKIP: $*" >&2; exit 77; }

for tool in busybox cpio setfont loadkeys ckbcomp dpkg-deb; do
  command -v "$tool" >/dev/null || skip "$tool is not installed"
done
[ -x /bin/busybox ] && /bin/busybox --list | grep -qx setsid || skip "busybox-static is not installed"
fonts=/usr/share/consolefonts keymaps=/usr/share/keymaps
[ -r $fonts/CyrSlav-VGA16.psf.gz ] && [ -r $fonts/Lat15-VGA16.psf.gz ] || skip "console-setup-linux is not installed"

# The kernel: the version the metapackage names today.
if ! compgen -G "$out/linux-image-*.deb" >/dev/null; then
  # Each reader here reads to the end: one that stops early kills the writer with
  # SIGPIPE, which pipefail turns into a failure.
  kernel_name() { apt-cache depends linux-image-amd64 2>/dev/null | sed -n 's/^ *Depends: \(linux-image-[0-9].*\)$/\1/p' | sed -n 1p; }
  image=$(kernel_name)
  # A machine whose package lists were cleaned knows no kernel until they are read again.
  if [ -z "$image" ] && [ "$(id -u)" = 0 ]; then
    apt-get update -qq >/dev/null 2>&1 || true
    image=$(kernel_name)
  fi
  [ -n "$image" ] || skip "apt-cache names no kernel for linux-image-amd64"
  (cd "$out" && apt-get download -q "$image" >/dev/null 2>&1) || skip "apt-get download $image failed"
fi
deb=$(ls "$out"/linux-image-*.deb | head -1)
if [ ! -e "$out/vmlinuz" ] || [ "$deb" -nt "$out/vmlinuz" ]; then
  rm -rf "$out/kernel"
  dpkg-deb -x "$deb" "$out/kernel"
  cp "$out"/kernel/boot/vmlinuz-* "$out/vmlinuz"
  rm -rf "$out/kernel"
fi

initramfs=$out/initramfs.cpio
parts=("$program" "$keymap" "$probe" "$reader" "$here/init.sh" "$here/tty1.sh" "$0")
fresh=1
[ -e "$initramfs" ] || fresh=0
for part in "${parts[@]}"; do [ "$part" -nt "$initramfs" ] && fresh=0; done
((fresh == 1)) && exit 0

root=$out/root
rm -rf "$root"
mkdir -p "$root"/{bin,usr/bin,lib,lib64,dev,proc,sys,run,tmp,root,usr/share/consolefonts,usr/share/keymaps}
cp /bin/busybox "$root/bin/busybox"
ln -s busybox "$root/bin/sh"
cp "$here/init.sh" "$root/init"
cp "$here/tty1.sh" "$root/bin/tty1.sh"
cp "$program" "$root/usr/bin/vemolarinta"
cp "$probe" "$root/usr/bin/font_state"
cp "$reader" "$root/usr/bin/console_text"
cp "$keymap" "$root/usr/share/keymaps/vemolarinta.map"
cp "$(command -v setfont)" "$(command -v loadkeys)" "$root/usr/bin/"
chmod +x "$root/init" "$root/bin/tty1.sh"
# Each dynamic program's libraries, where the loader looks for them (the probe
# and the reader are static).
for binary in "$program" "$(command -v setfont)" "$(command -v loadkeys)"; do
  for lib in $(ldd "$binary" | grep -o '/[^ ]*'); do
    mkdir -p "$root$(dirname "$lib")"
    cp -L "$lib" "$root$lib"
  done
done
# zlib, which the program opens only to read a font, so ldd does not name it.
zlib=$(ldconfig -p | awk '$1 == "libz.so.1" && /x86-64/ && !found++ {print $NF}')
[ -n "$zlib" ] || skip "zlib (libz.so.1) is not installed"
mkdir -p "$root$(dirname "$zlib")"
cp -L "$zlib" "$root$zlib"
# The C library's UTF-8 locale, which the program speaks in the C locale.
mkdir -p "$root/usr/lib/locale"
cp -r /usr/lib/locale/C.utf8 "$root/usr/lib/locale/"
# The console's description, wherever this ncurses has it.
for dir in /lib/terminfo /usr/share/terminfo /etc/terminfo; do
  [ -e $dir/l/linux ] && mkdir -p "$root$dir/l" && cp $dir/l/linux "$root$dir/l/"
done
# The user's fonts: a Latin one for setfont (which cannot unpack), and the
# Cyrillic one the program looks for where console-setup puts it.
zcat $fonts/Lat15-VGA16.psf.gz > "$root/usr/share/consolefonts/Lat15-VGA16.psf"
cp $fonts/CyrSlav-VGA16.psf.gz "$root/usr/share/consolefonts/"
# console-setup's keymap for a US keyboard, as setupcon makes it; and the packaged
# keymap as it comes and as a user edits it to have Alt-F1 to F12 as chords.
ckbcomp -model pc105 -layout us > "$root/usr/share/keymaps/console-setup.map" 2>/dev/null
sed 's/^#\(string\|alt\)/\1/' "$keymap" > "$root/usr/share/keymaps/vemolarinta-alt.map"
# Not compressed: the kernel under TCG takes longer to inflate it than to read it whole.
(cd "$root" && find . | cpio -o -H newc --quiet) > "$initramfs.new"
mv "$initramfs.new" "$initramfs"
rm -f "$out/initramfs.gz"
rm -rf "$root"
