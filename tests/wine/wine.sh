#!/usr/bin/env bash
# Runs a Windows program under Wine in the build's own prefix, with Wine's own messages off: the
# emulator CMake puts in front of every Windows test. The first use makes the prefix with
# wineboot. Usage: wine.sh LOADER PREFIX PROGRAM [ARGS...]
loader=$1
export WINEPREFIX=$2
shift 2
export WINEDEBUG=-all
# No Mono or Gecko: nothing here needs them, and Wine would offer to download them.
export WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$(dirname "$WINEPREFIX")"
  (
    flock 9
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      # No display while the prefix is made: wineboot shows nothing and waits for nothing.
      env -u DISPLAY -u WAYLAND_DISPLAY "$loader" wineboot -i >/dev/null 2>&1
      wineserver -w
    fi
  ) 9>"$WINEPREFIX.lock"
fi
exec "$loader" "$@"
