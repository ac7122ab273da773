#!/usr/bin/env bash
# Installs a build into a fresh DESTDIR with prefix /usr, as `cmake --install` does for a user, and
# checks what lands there: every file with its mode, the desktop entry and the AppStream metadata
# valid and naming the program, the icon and the desktop entry that are installed, and a manual
# page that renders without warnings. The installed program's window is checked by the e2e case
# that runs after this.
# Usage: install_test.sh BUILD_DIR DESTDIR ICONS_DIR
set -u
build=$1
destdir=$2
icons=$3
prefix=$destdir/usr

fail() { echo "install_test: $*" >&2; exit 1; }

rm -rf "$destdir"
DESTDIR=$destdir cmake --install "$build" --prefix /usr >/dev/null || fail "cmake --install failed"

# Path, mode.
expected="bin/corvantis 755
share/applications/corvantis.desktop 644
share/metainfo/io.github.corvantis.Corvantis.metainfo.xml 644
share/icons/hicolor/scalable/apps/corvantis.svg 644
share/man/man6/corvantis.6.gz 644
share/doc/corvantis/README.md 644
share/doc/corvantis/LICENSE 644
share/doc/corvantis/copyright 644
share/doc/corvantis/changelog.Debian.gz 644"
for size in 16 32 48 64 128 256; do
  expected+=$'\n'"share/icons/hicolor/${size}x${size}/apps/corvantis.png 644"
done
while read -r path mode; do
  [ -f "$prefix/$path" ] || fail "$path is not installed"
  actual=$(stat -c %a "$prefix/$path")
  [ "$actual" = "$mode" ] || fail "$path has mode $actual, not $mode"
done <<<"$expected"
for size in 16 32 48 64 128 256; do
  theme_icon=$prefix/share/icons/hicolor/${size}x${size}/apps/corvantis.png
  cmp -s "$icons/corvantis-$size.png" "$theme_icon" || fail "the ${size}x${size} icon is not corvantis-$size.png"
done

desktop=$prefix/share/applications/corvantis.desktop
desktop-file-validate "$desktop" || fail "desktop-file-validate rejects the desktop entry"
grep -qx 'Exec=corvantis' "$desktop" || fail "the desktop entry does not run corvantis"
grep -qx 'Icon=corvantis' "$desktop" || fail "the desktop entry does not name the corvantis icon"
metainfo=$prefix/share/metainfo/io.github.corvantis.Corvantis.metainfo.xml
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli rejects the metadata"
grep -q '<launchable type="desktop-id">corvantis.desktop</launchable>' "$metainfo" ||
  fail "the metadata does not launch the installed desktop entry"

man_page=$prefix/share/man/man6/corvantis.6.gz
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$man_page" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "the manual page does not render cleanly: $warnings"
echo "install_test: $(wc -l <<<"$expected") files in place under $prefix, entries valid"
