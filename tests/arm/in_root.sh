#!/usr/bin/env bash
# Installs the Debian package with apt into a Debian root of its architecture (made by
# tests/arm/make_root.sh) and checks that dpkg has it for that architecture, or purges it again.
# Runs in a mount namespace of its own with the host's /dev and /proc bound in, so that nothing
# stays mounted; the root's apt and dpkg are arm programs, run with the emulators registered.
# Usage: in_root.sh ROOT install DEB ARCH | in_root.sh ROOT remove
set -euo pipefail
root=$1
action=$2

fail() { echo "in_root: $*" >&2; exit 1; }
[ -x "$root/usr/bin/apt-get" ] ||
  fail "no Debian root at $root: scripts/test.sh makes it with tests/arm/make_root.sh"

in_root() {
  unshare --mount --propagation private sh -c \
    'root=$1; shift; mount --rbind /dev "$root/dev" && mount --bind /proc "$root/proc" &&
     exec /usr/sbin/chroot "$root" "$@"' sh "$root" env DEBIAN_FRONTEND=noninteractive "$@"
}

case $action in
  install)
    deb=$3
    arch=$4
    name=$(basename "$deb")
    cp "$deb" "$root/tmp/$name"
    trap 'rm -f "$root/tmp/$name"' EXIT
    # The root holds the package's dependencies and no package lists: apt finds them there, or
    # fails, with nothing downloaded.
    in_root apt-get install -y "/tmp/$name" || fail "apt could not install $name"
    status=$(in_root dpkg-query -W -f '${Status} ${Architecture}' corvantis)
    [ "$status" = "install ok installed $arch" ] || fail "dpkg has corvantis as '$status'"
    [ -x "$root/usr/games/corvantis" ] || fail "no /usr/games/corvantis in the root"
    echo "in_root: $name installed: $status"
    ;;
  remove)
    in_root apt-get purge -y corvantis || fail "apt could not remove corvantis"
    [ ! -e "$root/usr/games/corvantis" ] || fail "/usr/games/corvantis is still there"
    echo "in_root: corvantis purged"
    ;;
  *) fail "install or remove, not '$action'" ;;
esac
