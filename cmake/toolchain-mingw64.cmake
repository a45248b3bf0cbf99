# SPDX-License-Identifier: GPL-3.0-or-later
# Cross-builds the native Windows programs with Debian's MinGW-w64 (x86_64, POSIX threads):
#   cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw64.cmake
# The C and C++ runtimes are linked statically, so the programs need no DLL besides Windows'
# own. Test programs run under Wine through tests/win32/winetest.sh, in a Wine prefix of
# their own under the build folder.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CTCSS_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${CTCSS_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${CTCSS_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${CTCSS_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${CTCSS_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# libgcc, libstdc++ and winpthreads go into each program.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# ctest and gtest_discover_tests run the test programs through Wine. The prefix lives in
# the build folder; CTCSS_WINEPREFIX overrides it.
if(DEFINED ENV{CTCSS_WINEPREFIX})
  set(CTCSS_WINEPREFIX "$ENV{CTCSS_WINEPREFIX}")
else()
  set(CTCSS_WINEPREFIX "${CMAKE_BINARY_DIR}/wine/emulator")
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR
    "${CMAKE_CURRENT_LIST_DIR}/../tests/win32/winetest.sh;run;--prefix;${CTCSS_WINEPREFIX};--timeout;300")
