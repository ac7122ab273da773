#!/usr/bin/env bash
# Installs what is missing, builds corvantis into build/ and runs it.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh
ensure_packages "${BUILD_PACKAGES[@]}" "${RUN_PACKAGES[@]}"
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)"
exec ./build/corvantis
