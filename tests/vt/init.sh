#!/bin/busybox sh
# The first process of the test machine: mounts what the console needs and runs
# the commands the host sends on the serial line, one a line, each answered by
# its output and a line "@@ <status>".
/bin/busybox --install -s /bin
export PATH=/bin:/usr/bin
mount -t devtmpfs dev /dev
mount -t proc proc /proc
mount -t sysfs sys /sys
mkdir -p /run /tmp
# The virtio disk that brings this build's files (prepare.sh).
for module in $(cat /modules/order); do insmod /modules/$module.ko; done
stty -F /dev/ttyS0 raw -echo
export TERM=linux HOME=/root
exec < /dev/ttyS0 > /dev/ttyS0 2>&1
echo "@@ ready"
while IFS= read -r line; do
  eval "$line"
  echo "@@ $?"
done
