#!/usr/bin/env bash
# Makes a Debian 13 (trixie) root of an arm architecture in DIR/root, into which the package tests
# install the Raspberry Pi OS package with apt: a minimal system holding PACKAGES (the package's
# dependencies, so that apt installs it from there with no download), made with mmdebstrap from
# the archive this machine's apt sources name, its maintainer scripts run under qemu. Run it with
# the emulators registered (tests/arm/with_binfmt.py). Does nothing when DIR/root is there and
# newer than this script; made under another name and renamed once whole, as
# tests/trixie/make_root.sh makes the amd64 one. Needs root.
# Usage: make_root.sh DIR ARCH [PACKAGE...]
set -euo pipefail
source "$(dirname "$0")/../../scripts/common.sh"
dir=$1
arch=$2
shift 2
root=$dir/root
suite=trixie

[ -d "$root" ] && [ "$root" -nt "$0" ] && exit 0

fail() { echo "make_root: $*" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || fail "run as root: the $suite root's files belong to its users"

mirror=$(host_debian_mirror)
[ -n "$mirror" ] || fail "apt's sources name no archive for this machine's release"

mkdir -p "$dir"
rm -rf "$dir"/root.partial.* "$root"
partial=$(mktemp -d "$dir/root.partial.XXXXXX")
trap 'rm -rf "$partial"' EXIT
started=$(date +%s)
include=$(IFS=,; echo "$*")
# In the emulators' user namespace no fresh /proc or /sys can be mounted (that takes a PID and a
# network namespace of its own), and the maintainer scripts do without.
mmdebstrap --quiet --variant=apt --architectures="$arch" ${include:+--include="$include"} \
  --skip=chroot/mount/proc,chroot/mount/sys "$suite" "$partial" "deb $mirror $suite main" ||
  fail "mmdebstrap failed"
chmod 755 "$partial"
mv "$partial" "$root"
trap - EXIT
echo "make_root: $suite $arch from $mirror in $(($(date +%s) - started)) s," \
  "$(du -sh "$root" | cut -f1) on disk: $root"
