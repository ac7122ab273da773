# Cross-builds the same sources as a 64-bit Windows program with Debian's g++-mingw-w64-x86-64: the
# Windows tests run on it under Wine on machines that cannot run 32-bit x86 code.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CORVANTIS_MINGW_TRIPLET x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
