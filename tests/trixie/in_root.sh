#!/usr/bin/env bash
# Runs a command inside the Debian 13 root, as on a Debian 13 machine: on that root's libraries and
# tools, with this source tree (and the build trees in it) at its own path, the host's /tmp (X11's
# sockets, the cases' runtime directories) and its devices and processes, in the caller's working
# directory where the root has it. In a mount namespace that ends with the command, so nothing
# stays mounted. The command is exec'd, keeping this process's id: a caller that signals or waits
# for it reaches the command itself. Needs root.
# Usage: in_root.sh ROOT COMMAND [ARG...]
set -euo pipefail
root=$(realpath "$1")
shift
tree=$(realpath "$(dirname "$0")/../..")
[ -x "$root/usr/bin/cmake" ] || { echo "in_root: no Debian 13 build root at $root" >&2; exit 1; }
exec unshare --mount --propagation private /bin/sh -c '
root=$1 tree=$2; shift 2
mount --bind /dev "$root/dev" && mount --bind /dev/shm "$root/dev/shm" &&
mount --bind /dev/pts "$root/dev/pts" &&
mount --bind /proc "$root/proc" && mount --bind /tmp "$root/tmp" &&
mkdir -p "$root$tree" && mount --bind "$tree" "$root$tree" &&
exec /usr/sbin/chroot "$root" /bin/sh -c "cd \"\$0\" 2>/dev/null || cd /; exec \"\$@\"" "$PWD" "$@"
' sh "$root" "$tree" "$@"
