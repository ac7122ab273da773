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
