#!/usr/bin/env bash
# Installs what is missing and makes the packages: the Debian package from an optimised build in
# build-package/, the Raspberry Pi OS ones (arm64 and armhf) cross-built in build-package-arm64/
# and build-package-armhf/, the Windows zip from the 32-bit build in build-win32/, and the web zip
# (the page, its .js and .wasm) from the emscripten build in build-web/.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh
ensure_packages "${BUILD_PACKAGES[@]}" "${PACKAGE_PACKAGES[@]}" "${WIN32_BUILD_PACKAGES[@]}" \
  "${WEB_BUILD_PACKAGES[@]}"
ensure_arm_architectures
mapfile -t arm_libraries < <(arm_packages)
ensure_packages "${ARM_BUILD_PACKAGES[@]}" "${arm_libraries[@]}"

cmake --preset package >/dev/null
cmake --build --preset package -j "$(nproc)"
(cd build-package && cpack -G DEB >/dev/null)

for arch in "${ARM_ARCHITECTURES[@]}"; do
  cmake --preset "package-$arch" >/dev/null
  cmake --build --preset "package-$arch" -j "$(nproc)"
  (cd "build-package-$arch" && cpack -G DEB >/dev/null)
done

cmake --preset win32 >/dev/null
cmake --build --preset win32 -j "$(nproc)" --target corvantis
(cd build-win32 && cpack -G ZIP >/dev/null)

cmake --preset web >/dev/null
cmake --build --preset web -j "$(nproc)"
(cd build-web && cpack -G ZIP >/dev/null)

echo "Debian package: $(ls "$PWD"/build-package/corvantis_*.deb)"
for arch in "${ARM_ARCHITECTURES[@]}"; do
  echo "Debian package: $(ls "$PWD"/build-package-"$arch"/corvantis_*.deb)"
done
echo "Windows zip:    $(ls "$PWD"/build-win32/corvantis-*-win32.zip)"
echo "Web zip:        $(ls "$PWD"/build-web/corvantis-*-web.zip)"
