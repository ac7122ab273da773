#!/usr/bin/env bash
# Installs what is missing and cross-builds the 32-bit Windows program, build-win32/corvantis.exe.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh
ensure_packages "${WIN32_BUILD_PACKAGES[@]}"
cmake --preset win32 >/dev/null
cmake --build --preset win32 -j "$(nproc)" --target corvantis
