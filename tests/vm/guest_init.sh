#!/.busybox/busybox sh
# shellcheck shell=dash
# The test guest's first process. Mounts the host's /usr, /etc and /var read-only over 9p, tmpfs
# over every place a test writes, the source tree read-only and the build tree read-only under a
# tmpfs overlay, then runs tests/vm/in_guest.sh from the source tree and powers the guest off.
# The host names the trees in the results share's "job" file (SRC=..., BUILD=...).
export PATH=/.busybox
/.busybox/busybox --install -s /.busybox

stop() {
  sync
  reboot -f
}
fail() {
  echo "guest: $*"
  stop
}

mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t devtmpfs dev /dev
# No udev: bash's process substitution needs /dev/fd.
ln -s /proc/self/fd /dev/fd
mkdir -p /dev/pts /dev/shm
mount -t devpts devpts /dev/pts

for module in /modules/*.ko; do
  insmod "$module" || fail "cannot load $module"
done

share() { # TAG DIR OPTIONS
  mount -t 9p -o "trans=virtio,version=9p2000.L,msize=512000,$3" "$1" "$2" ||
    fail "cannot mount the $1 share on $2"
}
# The host does not change what the read-only shares hold while the guest runs: cache them.
for dir in usr etc var; do share "$dir" "/$dir" ro,cache=loose; done
for dir in /tmp /run /root /var/tmp /var/lib/xkb /var/log /dev/shm; do
  mount -t tmpfs -o mode=1777 tmpfs "$dir" || fail "cannot mount a tmpfs on $dir"
done
share results /results rw,cache=none
[ -f /results/job ] || fail "no job in the results share"
. /results/job

mkdir -p "$SRC" && share src "$SRC" ro,cache=loose
# The tests write into the build tree (the Wine prefix, discovered test lists, ctest's logs): the
# writes land in a tmpfs layer and vanish with the guest.
mkdir -p /mnt/build /mnt/build-writes && share build /mnt/build ro,cache=loose
mount -t tmpfs tmpfs /mnt/build-writes
mkdir -p /mnt/build-writes/upper /mnt/build-writes/work "$BUILD"
mount -t overlay overlay \
  -o lowerdir=/mnt/build,upperdir=/mnt/build-writes/upper,workdir=/mnt/build-writes/work "$BUILD" ||
  fail "cannot lay a tmpfs over $BUILD"

cd "$SRC" || fail "no $SRC"
env -i PATH=/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin HOME=/root USER=root LANG=C.UTF-8 \
  /usr/bin/bash "$SRC/tests/vm/in_guest.sh" /results
stop
