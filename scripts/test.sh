#!/usr/bin/env bash
# Installs what is missing, builds the program and the tests with AddressSanitizer and
# UndefinedBehaviorSanitizer into build-test/, the clang tools into build-tools/ and both packages
# (scripts/package.sh), and runs every test. The tests start their own Xvfb and headless sway (as
# corvantis-test when run as root).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh
ensure_packages "${BUILD_PACKAGES[@]}" "${RUN_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
ensure_wayland_test_user
cmake --preset test >/dev/null
cmake --build --preset test -j "$(nproc)"
# With clang: the raster fuzzer, valgrind's pump counter and a corvantis without sanitizers.
cmake --preset tools >/dev/null
cmake --build --preset tools -j "$(nproc)"
# Both packages, which the packaging tests check: the Debian package here, the zip with the
# Windows tests.
bash scripts/package.sh
ctest --preset test

# The 32-bit Windows program and its tests under Wine. Where this machine cannot run 32-bit x86
# code, the .exe is still built and checked, and the tests run on a 64-bit build instead.
ensure_i386_architecture
ensure_packages "${WIN32_BUILD_PACKAGES[@]}" "${WIN32_TEST_PACKAGES[@]}"
if can_run_i386; then
  cmake --preset win32 >/dev/null
  cmake --build --preset win32 -j "$(nproc)"
  ctest --preset win32
else
  echo "This machine cannot run 32-bit x86 code: the Windows tests run on the 64-bit build."
  # No emulator: the 32-bit test programs are built, but not run.
  cmake --preset win32 -DCMAKE_CROSSCOMPILING_EMULATOR= >/dev/null
  cmake --build --preset win32 -j "$(nproc)"
  ctest --preset win32
  ensure_packages "${WIN64_TEST_PACKAGES[@]}"
  cmake --preset win64 >/dev/null
  cmake --build --preset win64 -j "$(nproc)"
  ctest --preset win64
fi
