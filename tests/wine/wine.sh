#!/usr/bin/env bash
# Runs a Windows program under Wine in the build's own prefix, with Wine's own messages off, and
# ends with its status: the emulator CMake puts in front of every Windows test. The first use makes the prefix with
# wineboot. Usage: wine.sh LOADER PREFIX PROGRAM [ARGS...]
loader=$1
export WINEPREFIX=$2
shift 2
export WINEDEBUG=-all
# No Mono or Gecko: nothing here needs them, and Wine would offer to download them.
export WINEDLLOVERRIDES="mscoree,mshtml="
server_linger_seconds=60
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$(dirname "$WINEPREFIX")"
  (
    flock 9
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      # The 32-bit loader makes a 32-bit Windows, as the program is built for: half the size and
      # the time of a 64-bit prefix, which matters in the emulated guest.
      arch=()
      [ "$loader" = wine ] && arch=(WINEARCH=win32)
      # No display while the prefix is made: wineboot shows nothing and waits for nothing.
      env -u DISPLAY -u WAYLAND_DISPLAY "${arch[@]}" "$loader" wineboot -i >/dev/null 2>&1
      wineserver -w
      # Marks the prefix as wineboot left it, for prefix.sh.
      [ -f "$WINEPREFIX/system.reg" ] && touch "$WINEPREFIX/.untouched"
    fi
  ) 9>"$WINEPREFIX.lock"
fi
# One wineserver (and Wine's services with it) for a whole run, kept up to a minute after its last
# program: a cold start costs each test a second here and half a minute in an emulated machine.
# When one is running already, this one ends at once.
wineserver -p"$server_linger_seconds" </dev/null >/dev/null 2>&1
# Wine's services, started by the first program a wineserver serves, hold that program's output
# open as long as the server lives: the output goes through files, so that its reader (ctest)
# does not wait for the server to end.
out=$(mktemp) && err=$(mktemp) || exit 1
"$loader" "$@" >"$out" 2>"$err"
status=$?
cat "$out"
cat "$err" >&2
rm -f "$out" "$err"
exit "$status"
