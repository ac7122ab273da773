# The part of the mingw-w64 toolchain files that does not depend on the target: Debian's compilers
# for CORVANTIS_MINGW_TRIPLET, everything linked statically (libgcc, libstdc++ and the winpthread
# that the posix thread model's std::mutex needs), and libraries looked up only in the target's tree.
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${CORVANTIS_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${CORVANTIS_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${CORVANTIS_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${CORVANTIS_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
