#!/usr/bin/env bash
# The set-up and clean-up of a run of the Windows tests: "start" makes a fresh Wine prefix with
# wineboot, "stop" ends its wineserver. Usage: prefix.sh LOADER PREFIX start|stop
set -u
here=$(dirname "$0")
loader=$1
prefix=$2
case $3 in
  start)
    WINEPREFIX=$prefix wineserver -k 2>/dev/null
    rm -rf "$prefix"
    "$here/wine.sh" "$loader" "$prefix" cmd /c exit 0
    [ -f "$prefix/system.reg" ] || { echo "prefix.sh: wineboot made no prefix" >&2; exit 1; }
    ;;
  stop)
    WINEPREFIX=$prefix wineserver -k 2>/dev/null
    exit 0
    ;;
  *)
    echo "usage: $0 LOADER PREFIX start|stop" >&2
    exit 2
    ;;
esac
