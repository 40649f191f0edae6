# Cross-compiles for 64-bit Windows with Debian's mingw-w64 (the POSIX-threads compilers).
# VELLUNOR_WINDOWS_ROOTS (a list of folders) adds install folders of libraries built for Windows
# to the places searched for libraries, headers and packages.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${VELLUNOR_WINDOWS_ROOTS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# The checks' test projects search the same places.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VELLUNOR_WINDOWS_ROOTS)
