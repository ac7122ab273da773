# Cross-builds the 32-bit Raspberry Pi OS program (Debian's armhf: ARMv7 with hardware floating
# point) with crossbuild-essential-armhf.
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(CORVANTIS_CROSS_TRIPLET arm-linux-gnueabihf)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross-common.cmake)
