#!/usr/bin/env bash
# Makes a Debian 13 (trixie) root in DIR/root: labwc, sway, grim, wtype and wlr-randr, which the
# desktop cases run their compositors from, and the packages that build and run the program there
# (the build scripts' own lists, with GCC 14, clang 19 and GoogleTest), which the test command
# builds the program in and runs it from. Made with mmdebstrap from the Debian archive this
# machine's apt sources name for its own release. Does nothing when DIR/root is there, newer than
# this script and made with the same packages. Made under another name and renamed once whole: a
# stopped run leaves no root that looks made. Needs root (the root's files belong to its users;
# the cases chroot into it).
# Usage: make_root.sh DIR
set -euo pipefail
dir=$(realpath -m "$1")
source "$(dirname "$0")/../../scripts/common.sh"
root=$dir/root
suite=trixie
packages=(labwc sway grim wtype wlr-randr "${BUILD_PACKAGES[@]}" "${RUN_PACKAGES[@]}"
  "${TRIXIE_BUILD_PACKAGES[@]}")
wanted=$(printf '%s\n' "${packages[@]}" | sort -u | paste -sd, -)
stamp=$root/.corvantis-packages

[ -d "$root" ] && [ "$root" -nt "$0" ] && [ "$(cat "$stamp" 2>/dev/null)" = "$wanted" ] && exit 0

fail() { echo "make_root: $*" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || fail "run as root: the $suite root's files belong to its users"

mirror=$(host_debian_mirror)
[ -n "$mirror" ] || fail "apt's sources name no archive for this machine's release"

mkdir -p "$dir"
rm -rf "$dir"/root.partial.* "$root"
partial=$(mktemp -d "$dir/root.partial.XXXXXX")
trap 'rm -rf "$partial"' EXIT
started=$(date +%s)
mmdebstrap --quiet --variant=minbase --include="$wanted" "$suite" "$partial" \
  "deb $mirror $suite main" || fail "mmdebstrap failed"
chmod 755 "$partial"
echo "$wanted" >"$partial/.corvantis-packages"
mv "$partial" "$root"
trap - EXIT
echo "make_root: $suite from $mirror in $(($(date +%s) - started)) s," \
  "$(du -sh "$root" | cut -f1) on disk: $root"
