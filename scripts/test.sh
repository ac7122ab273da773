#!/usr/bin/env bash
# Installs what is missing, builds the program and the tests with AddressSanitizer and
# UndefinedBehaviorSanitizer into build-test/ and the clang tools into build-tools/, and runs every
# test. The tests start their own Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh
ensure_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
cmake --preset test >/dev/null
cmake --build --preset test -j "$(nproc)"
# With clang: the raster fuzzer, valgrind's pump counter and a corvantis without sanitizers.
cmake --preset tools >/dev/null
cmake --build --preset tools -j "$(nproc)"
ctest --preset test
