#!/usr/bin/env bash
# Checks the Debian package scripts/package.sh makes: lintian finds no error and no warning, the
# dependencies dpkg-shlibdeps computed are in its control file (and no SDL nor audio library), and unpacked it holds every file
# where Debian expects it, owned by root with the right mode, the program stripped and the
# copyright file carrying LICENSE word for word.
# Usage: deb_check.sh DEB LICENSE [RUNTIME_PACKAGE...] (packages Depends must name beyond the
# libraries')
set -u
deb=$1
license=$2
shift 2

fail() { echo "deb_check: $*" >&2; exit 1; }

[ -f "$deb" ] || fail "no package at $deb: make it with bash scripts/package.sh"

# lintian prints a line per tag, "E: ", "W: ", "I: " and so on; overridden tags are not printed.
report=$(lintian --pedantic "$deb" 2>/dev/null)
echo "$report"
grep -Eq '^[EW]: ' <<<"$report" && fail "lintian reports errors or warnings"

depends=$(dpkg-deb --field "$deb" Depends)
echo "deb_check: Depends: $depends"
for package in libc6 libx11-6 "$@"; do
  grep -Eq "(^|, )$package( |,|$)" <<<"$depends" || fail "Depends does not name $package"
done
# The kit makes its windows itself and plays no sound: no SDL, no audio stack.
for package in libsdl2 libsdl3 libasound libpulse; do
  grep -Eq "(^|, )$package" <<<"$depends" && fail "Depends names $package"
done
[ "$(dpkg-deb --field "$deb" Section)" = games ] || fail "not in section games"

# Path, mode: every file the package holds.
expected="usr/games/corvantis -rwxr-xr-x
usr/share/applications/corvantis.desktop -rw-r--r--
usr/share/metainfo/io.github.corvantis.Corvantis.metainfo.xml -rw-r--r--
usr/share/icons/hicolor/scalable/apps/corvantis.svg -rw-r--r--
usr/share/man/man6/corvantis.6.gz -rw-r--r--
usr/share/doc/corvantis/README.md -rw-r--r--
usr/share/doc/corvantis/LICENSE -rw-r--r--
usr/share/doc/corvantis/copyright -rw-r--r--
usr/share/doc/corvantis/changelog.Debian.gz -rw-r--r--
usr/share/lintian/overrides/corvantis -rw-r--r--"
for size in 16 32 48 64 128 256; do
  expected+=$'\n'"usr/share/icons/hicolor/${size}x${size}/apps/corvantis.png -rw-r--r--"
done
# dpkg-deb --contents: mode, owner/group, size, date, time, ./path.
listing=$(dpkg-deb --contents "$deb") || fail "dpkg-deb cannot list the package"
files=$(awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6, $1 }' <<<"$listing" | sort)
[ "$files" = "$(sort <<<"$expected")" ] ||
  fail "the files or their modes differ:"$'\n'"$(diff <(sort <<<"$expected") - <<<"$files")"
awk '$2 != "root/root" { exit 1 }' <<<"$listing" || fail "a file is not owned by root"
awk '$1 ~ /^d/ && $1 != "drwxr-xr-x" { exit 1 }' <<<"$listing" || fail "a directory is not 0755"

unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$deb" "$unpacked" || fail "dpkg-deb -x failed"
sections=$(readelf -S -W "$unpacked/usr/games/corvantis") || fail "the program is not an ELF file"
grep -Eq ' \.(symtab|debug_info|comment) ' <<<"$sections" && fail "the program is not stripped"

# The licence in the copyright file: its lines indented by one space, a blank line as " .".
copyright=$unpacked/usr/share/doc/corvantis/copyright
format=https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
[ "$(head -n 1 "$copyright")" = "Format: $format" ] ||
  fail "the copyright file is not in the machine-readable format"
# The text is the paragraph after the last "License: Zlib" line.
awk '/^License: Zlib$/ { text = ""; next } { text = text $0 "\n" } END { printf "%s", text }' \
  "$copyright" | sed 's/^ \.$//; s/^ //' >"$unpacked/license"
cmp -s "$unpacked/license" "$license" || fail "the copyright file's licence text is not LICENSE"
echo "deb_check: $(wc -l <<<"$expected") files, modes and owners right, lintian clean"
