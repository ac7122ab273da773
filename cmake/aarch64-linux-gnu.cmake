# Cross-builds the 64-bit Raspberry Pi OS program (Debian's arm64) with crossbuild-essential-arm64.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CORVANTIS_CROSS_TRIPLET aarch64-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross-common.cmake)
