#!/usr/bin/env bash
# Makes a Debian 13 (trixie) root in DIR/root holding labwc, sway, grim, wtype and wlr-randr, which
# desktop cases run their compositors from, with mmdebstrap from the Debian archive this machine's
# apt sources name for its own release. Does nothing when DIR/root is there and newer than this
# script. Made under another name and renamed once whole: a stopped run leaves no root that looks
# made. Needs root (the root's files belong to its users; the cases chroot into it).
# Usage: make_root.sh DIR
set -euo pipefail
dir=$1
root=$dir/root
suite=trixie
packages=labwc,sway,grim,wtype,wlr-randr

[ -d "$root" ] && [ "$root" -nt "$0" ] && exit 0

fail() { echo "make_root: $*" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || fail "run as root: the $suite root's files belong to its users"

# The URI of the archive the host's release comes from (one-line or deb822 sources alike), so
# that a machine whose apt uses a mirror makes the root from it too.
codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
mirror=$(apt-get indextargets --format '$(REPO_URI)' "Release: $codename" \
  'Created-By: Packages' | head -n 1)
[ -n "$mirror" ] || fail "apt's sources name no archive for $codename"

mkdir -p "$dir"
rm -rf "$dir"/root.partial.* "$root"
partial=$(mktemp -d "$dir/root.partial.XXXXXX")
trap 'rm -rf "$partial"' EXIT
started=$(date +%s)
mmdebstrap --quiet --variant=minbase --include="$packages" "$suite" "$partial" \
  "deb $mirror $suite main" || fail "mmdebstrap failed"
chmod 755 "$partial"
mv "$partial" "$root"
trap - EXIT
echo "make_root: $suite from $mirror in $(($(date +%s) - started)) s," \
  "$(du -sh "$root" | cut -f1) on disk: $root"
