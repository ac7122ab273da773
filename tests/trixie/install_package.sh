#!/usr/bin/env bash
# Installs the Debian package with apt into the Debian 13 root, as a user upgrading to Debian 13
# would have it: apt resolves its dependencies from what Debian 13 holds. Any corvantis installed
# before is purged first, so that a package rebuilt at the same version is installed anew.
# Usage: install_package.sh ROOT DEB
set -euo pipefail
root=$1 deb=$(realpath "$2")
in_root=$(dirname "$0")/in_root.sh
version=$(dpkg-deb --field "$deb" Version)
bash "$in_root" "$root" sh -c '
dpkg --purge corvantis >/dev/null 2>&1 || true
DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "$0" &&
test "$(dpkg-query -W -f="\${Status} \${Version}" corvantis)" = "install ok installed $1" &&
test -x /usr/games/corvantis' "$deb" "$version"
echo "installed in $root: $(bash "$in_root" "$root" dpkg-query -W corvantis)"
