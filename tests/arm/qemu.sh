#!/usr/bin/env bash
# Unpacks Debian's qemu-user-static into DIR (DIR/usr/bin/qemu-aarch64-static, qemu-arm-static and
# their binfmt lines in DIR/usr/lib/binfmt.d), once: the arm programs run under these emulators
# for the test run only. Installed, the package would have systemd register them for every
# program on the machine, for good.
# Usage: qemu.sh DIR
set -euo pipefail
dir=$1
[ -x "$dir/usr/bin/qemu-aarch64-static" ] && [ -x "$dir/usr/bin/qemu-arm-static" ] && exit 0

mkdir -p "$dir"
download=$(mktemp -d "$dir/download.XXXXXX")
trap 'rm -rf "$download"' EXIT
# apt's sandbox user would have to write into the directory: root downloads as itself.
(cd "$download" && apt-get download -qq -o APT::Sandbox::User=root qemu-user-static)
dpkg-deb -x "$download"/qemu-user-static_*.deb "$dir"
echo "qemu.sh: $(basename "$download"/qemu-user-static_*.deb) unpacked in $dir"
