# Shared by the scripts: install the Debian packages that are missing, as root, on a fresh machine.

# The packages each script needs.
BUILD_PACKAGES=(cmake g++ make pkg-config libx11-dev)
# The X11 window keeps the screen awake while it is shown through MIT-SCREEN-SAVER (libXss).
BUILD_PACKAGES+=(libxss-dev)
# The kit's own Wayland window: libwayland-client, the protocols' XML for wayland-scanner, libdecor.
BUILD_PACKAGES+=(libwayland-dev wayland-protocols libdecor-0-dev)
# Keymaps read with libxkbcommon; its keysym names and XKB's key names serve X11 too.
BUILD_PACKAGES+=(libxkbcommon-dev)
# What draws the title bar where the Wayland compositor does not (GNOME): libdecor's plugin.
RUN_PACKAGES=(libdecor-0-plugin-1-cairo)
# What the windows load by name as they open: Xlib, and Xss where it is installed, for X11;
# libwayland, libdecor and xkbcommon for Wayland.
RUN_PACKAGES+=(libx11-6 libxss1 libwayland-client0 libwayland-cursor0 libdecor-0-0 libxkbcommon0)
# What the Debian 13 root adds to build the program, its unit tests and its test tools there with
# GCC 14 and clang 19, with Debian's packaging flags (dpkg-buildflags), as a packager would;
# zlib for the icon generator the test build makes.
TRIXIE_BUILD_PACKAGES=(build-essential clang dpkg-dev googletest libgtest-dev libgmock-dev xkb-data
  zlib1g-dev)
TEST_PACKAGES=(googletest libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth xdotool x11-utils)
# The end-to-end suite, valgrind and the raster fuzzer (libFuzzer's runtime is only recommended by
# clang, so it is named here).
TEST_PACKAGES+=(python3-xlib strace valgrind clang libclang-rt-14-dev)
# A window manager for the X11 cases that minimise the window (xdotool windowminimize).
TEST_PACKAGES+=(openbox)
# dbus-launch, as Debian's desktops install it: with it, a client that asks for a session bus where
# none is set autolaunches one. The X11 cases run with none, so that the kit is seen to start none.
TEST_PACKAGES+=(dbus-x11)
# The keyboard cases set X layouts and options with setxkbmap; the key table's unit test compiles
# US keymaps from xkeyboard-config's files.
TEST_PACKAGES+=(x11-xkb-utils xkb-data)
# The scale cases set Xft.dpi in the X resources with xrdb.
TEST_PACKAGES+=(x11-xserver-utils)
# The Wayland cases: a headless sway, grim to capture it (swaymsg comes with sway), and Weston,
# which draws no title bars, for libdecor's.
TEST_PACKAGES+=(sway grim weston)
# The desktops users run (desktop_test.py). KWin on Wayland and on X11, with Breeze, its default
# title bar (which KWin only recommends: without it KWin draws none), OpenGL on Mesa's llvmpipe,
# a session bus of the case's own, and python3-dbus to drive it; xfwm4 on X11.
TEST_PACKAGES+=(kwin-wayland kwin-x11 kwin-style-breeze libgl1-mesa-dri dbus-daemon python3-dbus)
TEST_PACKAGES+=(xfwm4)
# The Debian 13 root that labwc 0.8 and sway 1.10 run from, made from Debian's archive.
TEST_PACKAGES+=(mmdebstrap)
# GNOME's mutter, driven over D-Bus from python3-gi, its screen read through PipeWire and GStreamer.
TEST_PACKAGES+=(mutter python3-gi pipewire wireplumber gstreamer1.0-pipewire gstreamer1.0-tools
  gstreamer1.0-plugins-base)

# sway will not run as root, so a root test run starts it and corvantis as this user.
WAYLAND_TEST_USER=corvantis-test
ensure_wayland_test_user() {
  [ "$(id -u)" -eq 0 ] || return 0
  id -u "$WAYLAND_TEST_USER" >/dev/null 2>&1 && return 0
  useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin \
    "$WAYLAND_TEST_USER"
}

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

# The lint test: clang-format and clang-tidy over the C++, pyflakes over the Python.
TEST_PACKAGES+=(clang-format clang-tidy pyflakes3)

# The packaging tests: the icon generator's zlib, and the checkers of the installed files, the
# Debian package and the Windows program's resources.
TEST_PACKAGES+=(zlib1g-dev desktop-file-utils appstream man-db lintian python3-pefile)
# scripts/package.sh: CPack's Debian generator finds the program with file and its library
# dependencies with dpkg-shlibdeps (dpkg-dev).
PACKAGE_PACKAGES=(dpkg-dev file binutils gzip)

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

# The WebAssembly build: Debian's emscripten, its system libraries prebuilt (no ports, no network).
WEB_BUILD_PACKAGES=(cmake make emscripten)
# The page's tests and bench in headless Chromium, driven over its DevTools pipe by Debian's
# /usr/bin/python3 alone.
WEB_TEST_PACKAGES=(chromium)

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

# Configures and builds a preset as Debian's packaging builds: with the flags dpkg-buildflags gives
# (dpkg-dev), in CFLAGS, CXXFLAGS and LDFLAGS.
packager_build() {
  CFLAGS=$(dpkg-buildflags --get CFLAGS) CXXFLAGS=$(dpkg-buildflags --get CXXFLAGS) \
    LDFLAGS=$(dpkg-buildflags --get LDFLAGS) cmake --preset "$1" >/dev/null
  cmake --build --preset "$1" -j "$(nproc)"
}

# Raspberry Pi OS's two architectures (arm64: Pi 3, 4 and 5; armhf: 32-bit on a Pi 2 or later),
# cross-built with Debian's cross compilers and tested under qemu-user (tests/arm/). The foreign
# architectures' libraries install beside the host's: see ensure_arm_architectures.
ARM_ARCHITECTURES=(arm64 armhf)
ARM_BUILD_PACKAGES=(crossbuild-essential-arm64 crossbuild-essential-armhf)
# arch-test, with which mmdebstrap sees that it can run the arm roots' maintainer scripts. qemu's
# emulators are not installed: qemu-user-static's package registers them for good on a machine
# that runs systemd, and the tests register them for their run only (tests/arm/qemu.sh).
ARM_TEST_PACKAGES=(arch-test)
# The kit's libraries, for each architecture (arm_packages adds the architecture to each name),
# the sanitizers' run-time libraries, and libdecor's plugin, which the program loads by name.
ARM_LIBRARY_PACKAGES=(libx11-dev libxss-dev libwayland-dev libxkbcommon-dev libdecor-0-dev libasan8
  libubsan1 libdecor-0-plugin-1-cairo)

# The names in ARM_LIBRARY_PACKAGES for each of ARM_ARCHITECTURES.
arm_packages() {
  local arch pkg
  for arch in "${ARM_ARCHITECTURES[@]}"; do
    for pkg in "${ARM_LIBRARY_PACKAGES[@]}"; do
      echo "$pkg:$arch"
    done
  done
}

# Lets apt install the arm architectures' packages (the apt-get update comes with ensure_packages,
# as for i386).
ensure_arm_architectures() {
  local sudo=() arch
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  for arch in "${ARM_ARCHITECTURES[@]}"; do
    dpkg --print-foreign-architectures | grep -qx "$arch" ||
      "${sudo[@]}" dpkg --add-architecture "$arch"
  done
}

# The URI of the Debian archive this machine's own release comes from (one-line or deb822 sources
# alike), so that a machine whose apt uses a mirror makes the test roots from it too.
host_debian_mirror() {
  local codename
  codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
  apt-get indextargets --format '$(REPO_URI)' "Release: $codename" 'Created-By: Packages' |
    head -n 1
}
