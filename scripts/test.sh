#!/usr/bin/env bash
# Installs what is missing, builds the program and the tests with AddressSanitizer and
# UndefinedBehaviorSanitizer into build-test/, the clang tools into build-tools/, a packager's
# Release build into build-release/, the packages (scripts/package.sh: the web page into
# build-web/ with them) and, in a Debian 13 root, the same program with GCC 14 and clang 19, and
# runs every test; then the same for Raspberry Pi OS's arm64 and armhf under qemu, and the Windows
# program under Wine. The tests start their own Xvfb and headless sway (as corvantis-test when run
# as root).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh
ensure_packages "${BUILD_PACKAGES[@]}" "${RUN_PACKAGES[@]}" "${TEST_PACKAGES[@]}" \
  "${WEB_BUILD_PACKAGES[@]}" "${WEB_TEST_PACKAGES[@]}"
ensure_wayland_test_user
cmake --preset test >/dev/null
cmake --build --preset test -j "$(nproc)"
# With clang: the raster fuzzer, valgrind's pump counter and a corvantis without sanitizers.
cmake --preset tools >/dev/null
cmake --build --preset tools -j "$(nproc)"
# A packager's build, Release with the tests and Debian's flags, which must build warning-free.
ensure_packages "${PACKAGE_PACKAGES[@]}"
packager_build release
# The packages, which the packaging tests check: the Debian package here, the zip with the
# Windows tests; and the web page and its zip, which the web cases open in headless Chromium.
bash scripts/package.sh
# The Debian 13 root, made once per build tree: the labwc and sway 1.10 cases run their
# compositors from it, and the program is built in it with GCC 14 (the trixie preset, which the
# e2e.d13.* cases run there) and, as a packager would, with clang 19.
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
"${as_root[@]}" bash tests/trixie/make_root.sh build-test/trixie
"${as_root[@]}" bash tests/trixie/in_root.sh build-test/trixie/root bash -c \
  'source scripts/common.sh && cmake --preset trixie >/dev/null &&
   cmake --build --preset trixie -j "$(nproc)" && packager_build trixie-clang'
ctest --preset test

# Raspberry Pi OS's arm64 and armhf (tests/arm/): each cross-built with its unit tests, which run
# under qemu-user, as do the core end-to-end cases against its program; its package (made by
# scripts/package.sh above) is checked and installed with apt into a Debian 13 root of its own
# architecture, made once per build tree. qemu is unpacked into build-qemu/ and registered with
# binfmt_misc only while tests/arm/with_binfmt.py runs. The labwc and sway cases take their
# compositors from the amd64 Debian 13 root above.
ensure_arm_architectures
mapfile -t arm_libraries < <(arm_packages)
ensure_packages "${ARM_BUILD_PACKAGES[@]}" "${ARM_TEST_PACKAGES[@]}" "${arm_libraries[@]}"
bash tests/arm/qemu.sh build-qemu
with_emulators=("${as_root[@]}" /usr/bin/python3 tests/arm/with_binfmt.py build-qemu)
# The package's dependencies, which the root holds so that apt installs it with no download.
package_depends() {
  dpkg-deb --field "build-package-$1"/corvantis_*_"$1".deb Depends | sed 's/ *([^)]*)//g; s/, */ /g'
}
roots=()
for arch in "${ARM_ARCHITECTURES[@]}"; do
  # Both roots are made side by side while the builds run: mostly downloads and emulated dpkg.
  # shellcheck disable=SC2046  # one package name a word
  "${with_emulators[@]}" bash tests/arm/make_root.sh "build-$arch/trixie" "$arch" \
    $(package_depends "$arch") &
  roots+=($!)
done
for arch in "${ARM_ARCHITECTURES[@]}"; do
  cmake --preset "$arch" >/dev/null
  cmake --build --preset "$arch" -j "$(nproc)"
done
for pid in "${roots[@]}"; do wait "$pid"; done
arm_failed=0
for arch in "${ARM_ARCHITECTURES[@]}"; do
  "${with_emulators[@]}" ctest --preset "$arch" || arm_failed=1
done
[ "$arm_failed" -eq 0 ] || { echo "the arm tests failed" >&2; exit 1; }

# The 32-bit Windows program and its tests under the 32-bit Wine: directly where this machine runs
# 32-bit x86 code, else inside an emulated x86-64 machine whose kernel does (tests/vm/run.sh).
# CORVANTIS_WINDOWS_TESTS=vm takes the emulator anyway (CORVANTIS_VM_ACCEL=tcg: without KVM).
ensure_i386_architecture
ensure_packages "${WIN32_BUILD_PACKAGES[@]}" "${WIN32_TEST_PACKAGES[@]}"
cmake --preset win32 >/dev/null
cmake --build --preset win32 -j "$(nproc)"
windows_tests=${CORVANTIS_WINDOWS_TESTS:-}
[ -n "$windows_tests" ] || { can_run_i386 && windows_tests=direct || windows_tests=vm; }
case $windows_tests in
  direct) ctest --preset win32 ;;
  vm)
    ensure_packages "${WIN32_VM_PACKAGES[@]}"
    bash tests/vm/run.sh
    ;;
  *) echo "CORVANTIS_WINDOWS_TESTS is direct or vm, not '$windows_tests'" >&2; exit 2 ;;
esac
