#!/usr/bin/env bash
# Runs in the test guest, from the source tree: the win32 preset's tests (as the preset says, under
# the 32-bit Wine), ctest's JUnit report and exit status written to the results share.
# Usage: in_guest.sh RESULTS
results=$1
echo "guest: $(uname -r), $(nproc) CPUs, tests start $(cut -d ' ' -f 1 /proc/uptime) s after boot"
# The Wine prefix first, on no test's clock: made in the emulated machine it takes minutes, which
# would otherwise fall on the first test list's bounded discovery.
bash tests/wine/wine.sh wine "$PWD/build-win32/wine-prefix" cmd /c exit 0 >/dev/null 2>&1
echo "guest: Wine prefix ready $(cut -d ' ' -f 1 /proc/uptime) s after boot"
ctest --preset win32 --output-junit "$results/junit.xml"
echo $? >"$results/status"
echo "guest: tests ended $(cut -d ' ' -f 1 /proc/uptime) s after boot"
