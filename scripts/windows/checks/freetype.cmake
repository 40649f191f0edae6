# x86_64-w64-mingw32-gcc-posix (GCC) 12-posix
