#!/bin/sh
# Runs a test that needs what another build makes: without it, says which build and how to make
# it, and exits 77, which ctest counts as skipped (SKIP_RETURN_CODE).
# Usage: needs.sh FILE... -- "the command that makes them" -- TEST COMMAND...
# Needs: a POSIX shell. Cannot: tell a stale build from a fresh one.
missing=
while [ "$1" != -- ]; do
  [ -e "$1" ] || missing=${missing:-$1}
  shift
done
how=$2
shift 3
if [ -n "$missing" ]; then
  echo "skipped: needs $missing: $how"
  exit 77
fi
exec "$@"
