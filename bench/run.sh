#!/usr/bin/env bash
# Builds corvantis, its frame-statistics variant, the floor program and the frame benchmark into
# build-bench*/, then measures corvantis against the floor side by side under an Xvfb of its own
# and prints one table with ratios; then the Wayland row, on a headless sway beside the same Xvfb;
# then peak memory and start-up against the plain Xlib and libwayland programs (anchor_measure.py);
# then the message pump against the limit loop (bench/limit_loop.cpp) on both.
# A few minutes; never part of the tests.
#
#   bash bench/run.sh [--rounds N] [--long] [--wine] [--depths] [--web]
#     --rounds N  side-by-side CPU/RSS rounds (default 3; start-up/Escape get 2N-1 turns each)
#     --long      adds a 10-minute frame-interval run of corvantis alone (drift)
#     --wine      adds the Windows build under Wine (no goal): build-win32/corvantis.exe, or where
#                 this machine cannot run 32-bit x86 code, build-win64/corvantis.exe under wine64
#     --depths    adds corvantis alone on Xvfb servers of depths 8, 15, 16, 24 and 30: CPU, peak
#                 RSS and start-up at each
#     --web       adds the web page in headless Chromium (bench/web_measure.py): its CPU beside an
#                 empty requestAnimationFrame loop's, navigation to the lattice, its gzipped size
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh
BENCH_PACKAGES=(libbenchmark-dev valgrind python3-xlib xvfb xauth)
# The floor, a plain SDL2 program: the kit no longer needs SDL2, the bench's comparison does.
BENCH_PACKAGES+=(libsdl2-dev)
# The Wayland row: a headless sway and grim, as the Wayland tests use them.
BENCH_PACKAGES+=(sway grim)
# The pump's system calls a frame.
BENCH_PACKAGES+=(strace)

rounds=3
measure_args=()
use_wine=false
use_web=false
while [ $# -gt 0 ]; do
  case $1 in
    --rounds) rounds=$2; shift ;;
    --long) measure_args+=(--long) ;;
    --wine) use_wine=true ;;
    --depths) measure_args+=(--depths) ;;
    --web) use_web=true ;;
    *) echo "usage: $0 [--rounds N] [--long] [--wine] [--depths] [--web]" >&2; exit 2 ;;
  esac
  shift
done

packages=("${BUILD_PACKAGES[@]}" "${BENCH_PACKAGES[@]}")
ensure_packages "${packages[@]}"
ensure_wayland_test_user
wine_exe=build-win32/corvantis.exe
wine_loader=wine
if $use_wine; then
  # 32-bit where this machine runs it; else the 64-bit build, since timings taken inside an
  # emulated machine (as the test command's) would say nothing about Wine's cost.
  ensure_i386_architecture
  ensure_packages "${WIN32_BUILD_PACKAGES[@]}" "${WIN32_TEST_PACKAGES[@]}"
  preset=win32
  if ! can_run_i386; then
    ensure_packages "${WIN64_PACKAGES[@]}"
    preset=win64 wine_exe=build-win64/corvantis.exe wine_loader=/usr/lib/wine/wine64
  fi
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j 2 --target corvantis >/dev/null
fi

if $use_web; then
  ensure_packages "${WEB_BUILD_PACKAGES[@]}" "${WEB_TEST_PACKAGES[@]}"
  cmake --preset web >/dev/null
  cmake --build --preset web -j 2 >/dev/null
fi

# The shipped program as the default preset builds it, and the same with frame statistics.
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF \
  -DCORVANTIS_BENCH=ON >/dev/null
cmake --build build-bench -j 2 >/dev/null
cmake -S . -B build-bench-stats -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF \
  -DCORVANTIS_FRAME_STATS=ON >/dev/null
cmake --build build-bench-stats -j 2 --target corvantis >/dev/null

echo "== One frame's kit work, no window (Google Benchmark)"
./build-bench/bench/frame_bench --benchmark_min_time=0.5 2>&1 | grep -E '^(BM_|Benchmark|-)'

# The bench drives the programs with the end-to-end suite's harness (its Xvfb, its headless sway as
# the test user, the lattice): importable by name from here on, for every script below.
export PYTHONPATH=$PWD/tests/e2e
export PYTHONDONTWRITEBYTECODE=1

# tests/e2e/xvfb.py becomes an Xvfb on a free display number and prints that number.
exec {fd}< <(exec /usr/bin/python3 tests/e2e/xvfb.py 1920x1080x24)
xvfb_pid=$!
wine_prefix=
cleanup() {
  [ -n "$wine_prefix" ] && WINEPREFIX=$wine_prefix wineserver -k 2>/dev/null
  kill "$xvfb_pid" 2>/dev/null
}
trap cleanup EXIT
read -r -t 10 -u "$fd" display || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$display"

if $use_wine; then
  if [ -f "$wine_exe" ]; then
    wine_prefix=$PWD/build-bench/wineprefix
    echo "== Preparing the Wine prefix $wine_prefix"
    # No Mono or Gecko: their installers would wait for a click that never comes.
    WINEPREFIX=$wine_prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree=;mshtml=" \
      "$wine_loader" wineboot -i \
      >/dev/null 2>&1
    measure_args+=(--wine-exe "$wine_exe" --wine-loader "$wine_loader" --wine-prefix "$wine_prefix")
  else
    echo "== No $wine_exe: the Wine measurement is skipped"
  fi
fi

echo "== Side by side on Xvfb $DISPLAY"
/usr/bin/python3 bench/measure.py --corvantis build-bench/corvantis \
  --stats build-bench-stats/corvantis --floor build-bench/bench/floor --rounds "$rounds" \
  "${measure_args[@]}"

echo "== Wayland on a headless sway of its own, beside X11 on Xvfb $DISPLAY"
/usr/bin/python3 bench/wayland_measure.py --corvantis build-bench/corvantis --rounds "$rounds"

echo "== Against the plain Xlib and libwayland programs, on Xvfb $DISPLAY and a headless sway"
/usr/bin/python3 bench/anchor_measure.py --corvantis build-bench/corvantis \
  --xlib-lattice build-bench/bench/xlib_lattice --wayland-lattice build-bench/bench/wayland_lattice \
  --rounds "$rounds"

echo "== The message pump against the limit loop, on Xvfb $DISPLAY and a headless sway"
/usr/bin/python3 bench/pump_measure.py --corvantis build-bench/corvantis \
  --limit-loop build-bench/bench/limit_loop --floor build-bench/bench/floor --rounds "$rounds"

if $use_web; then
  echo "== The web page in headless Chromium, beside an empty requestAnimationFrame loop"
  /usr/bin/python3 bench/web_measure.py --web build-web --rounds "$rounds"
fi
