#!/usr/bin/env bash
# Checks that the committed icons are what the icon generator makes now, byte for byte, and that it
# makes no file that is not committed.
# Usage: icons_test.sh MAKE_ICONS COMMITTED_DIR OUTPUT_DIR
set -u
make_icons=$1
committed=$2
output=$3

fail() { echo "icons_test: $*" >&2; exit 1; }

rm -rf "$output"
mkdir -p "$output"
"$make_icons" "$output" || fail "$make_icons failed"
made=$(cd "$output" && ls)
[ -n "$made" ] || fail "the generator made no file"
status=0
for name in $made; do
  if [ ! -f "$committed/$name" ]; then
    echo "icons_test: $name is made but not committed" >&2
    status=1
  elif ! cmp -s "$output/$name" "$committed/$name"; then
    echo "icons_test: $name differs from the committed one; regenerate with" \
      "$make_icons $committed" >&2
    status=1
  fi
done
for committed_file in "$committed"/*; do
  name=$(basename "$committed_file")
  case $name in
    *.cpp) ;;
    *)
      if [ ! -f "$output/$name" ]; then
        echo "icons_test: $name is committed but no longer made" >&2
        status=1
      fi
      ;;
  esac
done
[ $status -eq 0 ] && echo "icons_test: the generator makes the committed icons:" $made
exit $status
