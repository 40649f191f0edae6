# Libraries come from Debian packages (scripts/install-deps.sh installs them); a Windows build
# takes them from the folders in VELLUNOR_WINDOWS_ROOTS (scripts/windows/libraries.sh builds
# them), and pkg-config sees nothing else, also when the build configures itself again.
find_package(PkgConfig REQUIRED)
if(CMAKE_CROSSCOMPILING)
    list(TRANSFORM VELLUNOR_WINDOWS_ROOTS APPEND /lib/pkgconfig OUTPUT_VARIABLE pkgconfig_dirs)
    string(JOIN : pkgconfig_dirs ${pkgconfig_dirs})
    set(ENV{PKG_CONFIG_LIBDIR} "${pkgconfig_dirs}")
    set(ENV{PKG_CONFIG_PATH} "")
endif()
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(SDL2_image REQUIRED IMPORTED_TARGET SDL2_image)
pkg_check_modules(SDL2_ttf REQUIRED IMPORTED_TARGET SDL2_ttf)
# SDL's own D-Bus library, which the start uses to check the desktop's session bus first.
if(NOT WIN32)
    pkg_check_modules(DBUS REQUIRED IMPORTED_TARGET dbus-1)
endif()
pkg_check_modules(GLEWMX REQUIRED IMPORTED_TARGET glewmx)
set(OpenGL_GL_PREFERENCE GLVND)
find_package(OpenGL REQUIRED)
find_package(CURL REQUIRED)
pkg_check_modules(OPENAL REQUIRED IMPORTED_TARGET openal)
# vorbisfile and vorbisenc name libvorbis and libogg only as private requirements, which a
# shared link needs all the same, so each target lists them.
pkg_check_modules(VORBISFILE REQUIRED IMPORTED_TARGET vorbisfile vorbis ogg)
# The encoder serves the sound generator only, a host tool the Windows build does not make.
if(NOT WIN32)
    pkg_check_modules(VORBISENC REQUIRED IMPORTED_TARGET vorbisenc vorbis ogg)
endif()

# SimpleIni is used header-only with plain 8-bit text (no conversion library).
find_path(SIMPLEINI_INCLUDE_DIR SimpleIni.h REQUIRED)
add_library(SimpleIni INTERFACE)
target_include_directories(SimpleIni INTERFACE ${SIMPLEINI_INCLUDE_DIR})
target_compile_definitions(SimpleIni INTERFACE SI_NO_CONVERSION SI_IMPLEMENTATION)

# The game keeps the saved login token in the desktop's secret store (on Windows in the
# Credential Manager, part of the system).
if(VELLUNOR_GAME AND NOT WIN32)
    pkg_check_modules(LIBSECRET REQUIRED IMPORTED_TARGET libsecret-1)
endif()

# The tests' stand-in service checks request signatures with GLib's MD5, apart from the
# client's own digest.
if((VELLUNOR_TESTS OR VELLUNOR_BENCH) AND NOT CMAKE_CROSSCOMPILING)
    pkg_check_modules(GLIB REQUIRED IMPORTED_TARGET glib-2.0)
endif()

# A cross build (Windows) compiles GoogleTest from Debian's source package with its compiler.
if(VELLUNOR_TESTS AND CMAKE_CROSSCOMPILING)
    set(GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest's sources, for a cross build")
    set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    add_subdirectory(${GOOGLETEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
elseif(VELLUNOR_TESTS)
    find_package(GTest REQUIRED)
endif()
if(VELLUNOR_BENCH)
    find_package(benchmark REQUIRED)
endif()
