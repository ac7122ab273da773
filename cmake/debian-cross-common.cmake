# The part of the Debian cross toolchain files that does not depend on the target: Debian's cross
# compilers for CORVANTIS_CROSS_TRIPLET, and libraries, headers and pkg-config files looked up only
# among that architecture's multiarch packages (libx11-dev:arm64 and so on), never the host's.
set(CMAKE_SYSTEM_NAME Linux)

set(CMAKE_C_COMPILER ${CORVANTIS_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${CORVANTIS_CROSS_TRIPLET}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${CORVANTIS_CROSS_TRIPLET})

# Multiarch puts the target's files under / beside the host's: the triplet's library directories
# are what keeps them apart.
set(CMAKE_FIND_ROOT_PATH /usr/${CORVANTIS_CROSS_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
set(CMAKE_PREFIX_PATH /usr/lib/${CORVANTIS_CROSS_TRIPLET}/cmake)

# pkg-config reads the target's .pc files only (the architecture-independent ones, such as
# wayland-protocols', are in /usr/share).
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${CORVANTIS_CROSS_TRIPLET}/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
