#!/usr/bin/env bash
# Runs in the test guest, from the source tree: the win32 preset's tests (as the preset says, under
# the 32-bit Wine), ctest's JUnit report and exit status written to the results share.
# Usage: in_guest.sh RESULTS
results=$1
echo "guest: $(uname -r), $(nproc) CPUs, tests start $(cut -d ' ' -f 1 /proc/uptime) s after boot"
ctest --preset win32 --output-junit "$results/junit.xml"
echo $? >"$results/status"
echo "guest: tests ended $(cut -d ' ' -f 1 /proc/uptime) s after boot"
