#!/usr/bin/env bash
# Makes the test machine in $1 (a folder of the build tree): the distribution's
# kernel and its virtio disk modules, taken out of its package without installing
# it (that would run its boot hooks); an initramfs with busybox, kbd's tools,
# console-setup's fonts and keymap; and a disk, parts.img, with what this build
# makes: the program $2 with the libraries it links, the packaged keymap $3, the
# console probe $4 and the console reader $5, as a cpio archive whose length and
# the program's size are in parts.size. The machine boots from the initramfs
# alone, so a boot saved once serves every build until the kernel or the
# initramfs changes. The kernel's package is kept, and each file is made again
# only when one of its parts is newer.
# Given the folder alone, it makes only what a boot needs: the kernel and the initramfs.
# Exit status 77: something the machine needs cannot be had here.
set -euo pipefail
out=$1 program=${2:-} keymap=${3:-} probe=${4:-} reader=${5:-}
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out"
skip() { echo "SKIP: $*" >&2; exit 77; }

for tool in busybox cpio setfont loadkeys ckbcomp dpkg-deb objcopy; do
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
modules="virtio_ring virtio virtio_pci_modern_dev virtio_pci_legacy_dev virtio_pci virtio_blk"
if [ ! -e "$out/vmlinuz" ] || [ ! -e "$out/modules/virtio_blk.ko" ] || [ "$deb" -nt "$out/vmlinuz" ]; then
  rm -rf "$out/kernel" "$out/modules"
  dpkg-deb -x "$deb" "$out/kernel"
  mkdir "$out/modules"
  for module in $modules; do
    found=$(find "$out/kernel/lib/modules" -name "$module.ko")
    [ -n "$found" ] || { echo "FAIL: the kernel's package holds no $module.ko" >&2; exit 1; }
    cp "$found" "$out/modules/"
  done
  cp "$out"/kernel/boot/vmlinuz-* "$out/vmlinuz"
  rm -rf "$out/kernel"
fi

# Copies the libraries each dynamic program in $2... links into the tree $1,
# where the loader looks for them.
copy_libraries() {
  local root=$1 binary lib
  shift
  for binary in "$@"; do
    for lib in $(ldd "$binary" | grep -o '/[^ ]*'); do
      mkdir -p "$root$(dirname "$lib")"
      cp -L "$lib" "$root$lib"
    done
  done
}

make_parts() {
  local parts=$out/parts.img fresh=1 part root zlib size
  [ -e "$parts" ] || fresh=0
  for part in "$program" "$keymap" "$probe" "$reader" "$0"; do [ "$part" -nt "$parts" ] && fresh=0; done
  if ((fresh == 0)); then
    root=$out/parts
    rm -rf "$root"
    mkdir -p "$root"/{usr/bin,usr/share/keymaps}
    # Without their debugging sections, which the machine never reads: they are
    # most of the archive, and every byte of it is copied under TCG.
    objcopy --strip-debug "$program" "$root/usr/bin/vemolarinta"
    objcopy --strip-debug "$probe" "$root/usr/bin/font_state"
    objcopy --strip-debug "$reader" "$root/usr/bin/console_text"
    # The probe and the reader are static.
    copy_libraries "$root" "$program"
    # zlib, which the program opens only to read a font, so ldd does not name it.
    zlib=$(ldconfig -p | awk '$1 == "libz.so.1" && /x86-64/ && !found++ {print $NF}')
    [ -n "$zlib" ] || skip "zlib (libz.so.1) is not installed"
    mkdir -p "$root$(dirname "$zlib")"
    cp -L "$zlib" "$root$zlib"
    # The packaged keymap as it comes and as a user edits it to have Alt-F1 to F12 as chords.
    cp "$keymap" "$root/usr/share/keymaps/vemolarinta.map"
    sed 's/^#\(string\|alt\)/\1/' "$keymap" > "$root/usr/share/keymaps/vemolarinta-alt.map"
    (cd "$root" && find . | cpio -o -H newc --quiet) > "$parts.new"
    size=$(stat -c %s "$parts.new")
    # The disk's size is the one the saved machine knew: always 64 MB.
    ((size <= 64 << 20)) || { echo "FAIL: the disk's archive is $size bytes, more than 64 MB" >&2; exit 1; }
    truncate -s 64M "$parts.new"
    echo "$size $(stat -c %s "$root/usr/bin/vemolarinta")" > "$out/parts.size"
    mv "$parts.new" "$parts"
    rm -rf "$root"
  fi
}
[ -z "$program" ] || make_parts

initramfs=$out/initramfs.cpio
fresh=1
[ -e "$initramfs" ] || fresh=0
for part in "$out/vmlinuz" "$here/init.sh" "$here/tty1.sh" "$0"; do [ "$part" -nt "$initramfs" ] && fresh=0; done
((fresh == 1)) && exit 0

root=$out/root
rm -rf "$root"
mkdir -p "$root"/{bin,usr/bin,lib,lib64,dev,proc,sys,run,tmp,root,usr/share/consolefonts,usr/share/keymaps,modules}
cp /bin/busybox "$root/bin/busybox"
ln -s busybox "$root/bin/sh"
cp "$here/init.sh" "$root/init"
cp "$here/tty1.sh" "$root/bin/tty1.sh"
cp "$(command -v setfont)" "$(command -v loadkeys)" "$root/usr/bin/"
chmod +x "$root/init" "$root/bin/tty1.sh"
copy_libraries "$root" "$(command -v setfont)" "$(command -v loadkeys)"
# The modules in the order init loads them.
for module in $modules; do cp "$out/modules/$module.ko" "$root/modules/"; done
echo "$modules" > "$root/modules/order"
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
# console-setup's keymap for a US keyboard, as setupcon makes it.
ckbcomp -model pc105 -layout us > "$root/usr/share/keymaps/console-setup.map" 2>/dev/null
# Not compressed: the kernel under TCG takes longer to inflate it than to read it whole.
(cd "$root" && find . | cpio -o -H newc --quiet) > "$initramfs.new"
mv "$initramfs.new" "$initramfs"
rm -f "$out/initramfs.gz"
rm -rf "$root"
