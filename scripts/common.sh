# Shared by the scripts: install the Debian packages that are missing, as root, on a fresh machine.

# The packages each script needs.
BUILD_PACKAGES=(cmake g++ make pkg-config libsdl2-dev)
TEST_PACKAGES=(googletest libgtest-dev libgmock-dev xvfb xauth xdotool x11-utils)
# The end-to-end suite, valgrind and the raster fuzzer (libFuzzer's runtime is only recommended by
# clang, so it is named here).
TEST_PACKAGES+=(python3-xlib strace valgrind clang libclang-rt-14-dev)

ensure_packages() {
  local missing=()
  local pkg
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" ||
      missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends \
    "${missing[@]}" >/dev/null
}
