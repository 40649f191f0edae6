# Libraries come from Debian packages (scripts/install-deps.sh installs them).
find_package(PkgConfig REQUIRED)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(SDL2_image REQUIRED IMPORTED_TARGET SDL2_image)
pkg_check_modules(SDL2_ttf REQUIRED IMPORTED_TARGET SDL2_ttf)
pkg_check_modules(GLEWMX REQUIRED IMPORTED_TARGET glewmx)
set(OpenGL_GL_PREFERENCE GLVND)
find_package(OpenGL REQUIRED)
find_package(CURL REQUIRED)
pkg_check_modules(OPENAL REQUIRED IMPORTED_TARGET openal)
# vorbisfile and vorbisenc name libvorbis and libogg only as private requirements, which a
# shared link needs all the same, so each target lists them.
pkg_check_modules(VORBISFILE REQUIRED IMPORTED_TARGET vorbisfile vorbis ogg)
pkg_check_modules(VORBISENC REQUIRED IMPORTED_TARGET vorbisenc vorbis ogg)

# SimpleIni is used header-only with plain 8-bit text (no conversion library).
find_path(SIMPLEINI_INCLUDE_DIR SimpleIni.h REQUIRED)
add_library(SimpleIni INTERFACE)
target_include_directories(SimpleIni INTERFACE ${SIMPLEINI_INCLUDE_DIR})
target_compile_definitions(SimpleIni INTERFACE SI_NO_CONVERSION SI_IMPLEMENTATION)

# The game keeps the saved login token in the desktop's secret store.
if(VELLUNOR_GAME)
    pkg_check_modules(LIBSECRET REQUIRED IMPORTED_TARGET libsecret-1)
endif()

if(VELLUNOR_TESTS)
    find_package(GTest REQUIRED)
endif()
if(VELLUNOR_BENCH)
    find_package(benchmark REQUIRED)
endif()
