#!/usr/bin/env bash
# The set-up and clean-up of a run of the Windows tests: "start" makes a fresh Wine prefix with
# wineboot, "stop" ends its wineserver. Usage: prefix.sh LOADER PREFIX start|stop
# A prefix wine.sh has just made for listing the tests (it leaves a mark that this removes) is
# still fresh and is kept: making one takes a minute or more in an emulated machine.
set -u
here=$(dirname "$0")
loader=$1
prefix=$2
server_end_seconds=30
# Ends the prefix's wineserver and waits until it is gone: one still ending may write its registry
# into the prefix removed here, and wine.sh would then take that for a finished one.
stop_wineserver() {
  WINEPREFIX=$prefix wineserver -k 2>/dev/null
  WINEPREFIX=$prefix timeout "$server_end_seconds" wineserver -w ||
    { echo "prefix.sh: the wineserver did not end within $server_end_seconds s" >&2; exit 1; }
}
case $3 in
  start)
    stop_wineserver
    [ -f "$prefix/.untouched" ] || rm -rf "$prefix"
    rm -f "$prefix/.untouched"
    "$here/wine.sh" "$loader" "$prefix" cmd /c exit 0
    [ -f "$prefix/system.reg" ] || { echo "prefix.sh: wineboot made no prefix" >&2; exit 1; }
    rm -f "$prefix/.untouched"
    ;;
  stop)
    stop_wineserver
    exit 0
    ;;
  *)
    echo "usage: $0 LOADER PREFIX start|stop" >&2
    exit 2
    ;;
esac
