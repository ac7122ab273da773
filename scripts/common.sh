# Shared by the scripts: install the Debian packages that are missing, as root, on a fresh machine.

# The packages each script needs.
BUILD_PACKAGES=(cmake g++ make pkg-config libsdl2-dev libx11-dev)
TEST_PACKAGES=(googletest libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth xdotool x11-utils)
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

# The 32-bit Windows build and its tests under Wine. wine32 is an i386 package: see
# ensure_i386_architecture.
WIN32_BUILD_PACKAGES=(cmake make g++-mingw-w64-i686 googletest)
WIN32_TEST_PACKAGES=(wine wine32:i386 python3-xlib xvfb xauth xdotool x11-utils)
# Where 32-bit x86 code cannot run, the Windows tests run in an emulated machine (tests/vm/): qemu
# boots Debian's kernel, which tests/vm/guest_image.sh fetches with apt-get download.
WIN32_VM_PACKAGES=(qemu-system-x86)
# The same sources as a 64-bit Windows program: what bench/run.sh --wine measures where 32-bit x86
# code cannot run (an emulated machine's timings would say nothing).
WIN64_PACKAGES=(g++-mingw-w64-x86-64-posix wine64)

# Lets apt install i386 packages. The apt-get update this needs comes with ensure_packages, which
# updates before installing anything missing (and wine32:i386 is missing on a machine without i386).
ensure_i386_architecture() {
  dpkg --print-foreign-architectures | grep -qx i386 && return 0
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" dpkg --add-architecture i386
}

# Whether this machine runs 32-bit x86 Linux programs (some virtual machines' kernels do not),
# which Wine needs to run a 32-bit Windows program: the 32-bit dynamic loader runs and prints.
can_run_i386() { /lib/ld-linux.so.2 --version 2>/dev/null | grep -q 'ld.so'; }
