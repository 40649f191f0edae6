#!/usr/bin/env bash
# Cross-builds, with mingw-w64 for 64-bit Windows, the libraries the game links, from Debian's own
# source packages of bookworm in the versions the Linux build uses, with only the features the
# game needs. Each library is built once into a folder of the cache named by a key made of its
# source version, its recipe and the steps of this file that every build shares (their text), the
# toolchain file, the compiler's version and the keys of the libraries it builds on, so a change
# rebuilds that library and those that use it, and nothing else. Independent libraries build at
# the same time.
#
# Prints the folder that gathers them all: bin/ (the DLLs), include/, lib/ (import libraries and
# pkg-config files) and licenses/<source package>/ (Debian's copyright file, the upstream licence
# files and, where the sources carry notices of their own, NOTICES.txt).
#   VELLUNOR_WINDOWS_CACHE  the cache (default ${XDG_CACHE_HOME:-$HOME/.cache}/vellunor-windows)
#   VELLUNOR_WINDOWS_JOBS   processes to use in all, shared by the libraries that build at the
#                           same time (default: the processor count)
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
home="${HOME:-$(getent passwd "$(id -u)" | cut -d: -f6)}"
cache="${VELLUNOR_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$home/.cache}/vellunor-windows}"
jobs="${VELLUNOR_WINDOWS_JOBS:-$(nproc)}"
toolchain="$root/cmake/mingw-w64-x86_64.cmake"
host=x86_64-w64-mingw32
cc="$host-gcc-posix"
compiler="$("$cc" --version | head -n 1)"

# The source package and its upstream release (with its epoch) for each library. The Debian
# revision is the newest of that release the registry offers (Debian's security updates change only
# the revision), or the one whose sources the cache holds already; the registry must offer the
# release. Where the registry lists a revision but does not serve its files, the next newest one it
# serves is built, with a warning. A new upstream release is checked by hand and changed here.
declare -A SOURCE=(
    [zlib]="zlib 1:1.2.13.dfsg"
    [libpng]="libpng1.6 1.6.39"
    [freetype]="freetype 2.12.1+dfsg"
    [harfbuzz]="harfbuzz 6.0.0+dfsg"
    [sdl2]="libsdl2 2.26.5+dfsg"
    [sdl2_image]="libsdl2-image 2.6.3+dfsg"
    [sdl2_ttf]="libsdl2-ttf 2.20.1+dfsg"
    [ogg]="libogg 1.3.5"
    [vorbis]="libvorbis 1.3.7"
    [openal]="openal-soft 1:1.24.2"
    [curl]="curl 7.88.1"
    [glewmx]="glewmx 1.13.0"
)
# Built from the upstream tarball of their source package alone, without Debian's changes (which
# concern the Linux packaging): the registry serves no Debian part for glewmx 1.13.0-5 and no
# Debian part or description for openal-soft. Every file apt fetches is checked against the
# signed index all the same.
UPSTREAM_ONLY=" glewmx openal "
# SimpleIni is a single header, the same on every platform: it comes from the machine's own
# libsimpleini-dev (which the Linux build needs too), in this version.
SIMPLEINI_PACKAGE="libsimpleini-dev 4.19+dfsg-1+b1"

# The libraries each one is built against.
declare -A DEPENDS=(
    [libpng]="zlib"
    [sdl2_image]="sdl2 libpng zlib"
    [harfbuzz]="freetype"
    [sdl2_ttf]="sdl2 freetype harfbuzz"
    [vorbis]="ogg"
    [curl]="zlib"
)
# Upstream licence files, kept with Debian's copyright file ("path=name" keeps one under another
# name).
declare -A LICENSES=(
    [zlib]="LICENSE"
    [libpng]="LICENSE"
    [freetype]="LICENSE.TXT docs/FTL.TXT docs/GPLv2.TXT"
    [harfbuzz]="COPYING"
    [sdl2]="LICENSE.txt"
    [sdl2_image]="LICENSE.txt"
    [sdl2_ttf]="LICENSE.txt"
    [ogg]="COPYING"
    [vorbis]="COPYING"
    [openal]="COPYING LICENSE-pffft fmt-11.1.1/LICENSE=LICENSE-fmt"
    [curl]="COPYING"
    [glewmx]="LICENSE.txt"
)
# Source folders whose files' own licence notices are gathered into NOTICES.txt beside the licence
# files: OpenAL Soft took code from others under their licences (BSD, MIT), whose notices are in
# those files' headers, and Debian's copyright file that lists them is not served.
declare -A NOTICES=(
    [openal]="alc al common core"
)
# Debian's copyright file for a source whose Debian part is not served: the one of the machine's own
# binary package (which the Linux build installs), which must be of the version taken.
declare -A DEBIAN_COPYRIGHT=(
    [glewmx]="libglewmx-dev"
)
# The order builds start in: FreeType first (HarfBuzz, the longest build, waits for it), zlib (it
# takes seconds and libcurl waits for it), the builds of one file as soon as they can (they take
# one process beside the others), then the longest first.
ORDER=(freetype zlib harfbuzz glewmx curl openal sdl2 ogg vorbis libpng sdl2_image sdl2_ttf)
# Builds of one large file, which use one process whatever they are given.
ONE_FILE=" harfbuzz glewmx "
# The Debian suite a library's source package comes from where it is not bookworm, with that
# suite's updates and security suites (see debian-sources.sources).
declare -A SUITE=(
    [openal]="trixie"
)

log() { echo "windows libraries: $*" >&2; }
fail() { log "$*"; exit 1; }

# ---- Sources --------------------------------------------------------------------------------

apt_options=(
    -o "Dir::Etc::SourceList=/dev/null" -o "Dir::Etc::SourceParts=$cache/apt/sources"
    -o "Dir::State::Lists=$cache/apt/lists" -o "Dir::Cache=$cache/apt/cache"
    -o "Dir::Cache::pkgcache=" -o "Dir::Cache::srcpkgcache=" -o "APT::Sandbox::User=$(id -un)"
)
index_ready=false

update_index() {
    $index_ready && return 0
    mkdir -p "$cache/apt/sources" "$cache/apt/lists/partial" "$cache/apt/cache/archives/partial"
    cp "$here/debian-sources.sources" "$cache/apt/sources/vellunor.sources"
    log "reading Debian's source index"
    local start=$SECONDS
    apt-get "${apt_options[@]}" -qq update >&2 || fail "the source index could not be read"
    log "read the source index in $((SECONDS - start)) s"
    index_ready=true
}

# The folder of a library's sources in the version taken, or in the version given.
source_folder() {
    local package version="${2:-${VERSION[$1]}}"
    read -r package _ <<<"${SOURCE[$1]}"
    echo "$cache/sources/${package}_${version#*:}"
}
source_tree_ready() { [ -f "$(source_folder "$1")/.done" ]; }

# The newest of the Debian versions given.
newest_version() {
    local best="" version
    for version in "$@"; do
        if [ -z "$best" ] || dpkg --compare-versions "$version" gt "$best"; then best="$version"; fi
    done
    echo "$best"
}

# Sets VERSION[library], the version its source package is taken in: of the release in SOURCE, the
# newest whose sources the cache holds (so a filled cache builds without the registry), or else the
# newest the registry offers in the library's suite or that suite's updates or security suite. The
# revisions of the release offered are kept in REVISIONS[library] ("version suite" lines).
declare -A VERSION REVISIONS
take_version() {
    local library="$1" package release folder epoch="" held=() offered=() line version
    read -r package release <<<"${SOURCE[$library]}"
    [[ "$release" != *:* ]] || epoch="${release%%:*}:"
    for folder in "$cache/sources/${package}_${release#*:}"-*; do
        [ -f "$folder/.done" ] && held+=("$epoch${folder##*/"${package}"_}")
    done
    if [ "${#held[@]}" -eq 0 ]; then
        update_index
        # Lines "package | version | address suite/component Sources", as "version suite";
        # "bookworm-security/main" is bookworm's too.
        mapfile -t offered < <(apt-cache "${apt_options[@]}" madison "$package" 2>/dev/null |
            awk -F'|' -v package="$package" -v suite="${SUITE[$library]:-bookworm}" '{ gsub(/ /, "", $1); gsub(/ /, "", $2) }
                $1 == package && $3 ~ (" " suite "(-updates|-security)?/") && $3 ~ /Sources *$/ { split($3, field, " "); sub(/\/.*/, "", field[2]); print $2, field[2] }' | sort -u)
        for line in "${offered[@]}"; do
            version="${line% *}"
            [ "${version%-*}" != "$release" ] || { held+=("$version") && REVISIONS[$library]+="$line"$'\n'; }
        done
        [ "${#held[@]}" -gt 0 ] ||
            fail "$package: the registry offers $(printf '%s\n' "${offered[@]}" | sed -E 's/ (.*)/ (\1)/' | paste -sd, - | sed 's/,/, /g; s/^$/no version/') in ${SUITE[$library]:-bookworm} and its updates, but no revision of $release, the release this build expects; check the new release and change it in scripts/windows/libraries.sh"
    fi
    VERSION[$library]="$(newest_version "${held[@]}")"
}

# The extracted source tree of the source package in the version taken, fetched once into the
# cache. Where the files of that revision cannot be fetched (the registry may list a security
# update whose files it does not serve), the next newest revision of REVISIONS that can be is
# fetched instead, and a warning says which (the caller then takes the version again).
source_tree() {
    local library="$1"
    local package version="${VERSION[$1]}" folder skipped=() what older other
    read -r package _ <<<"${SOURCE[$library]}"
    folder="$(source_folder "$library")"
    if [ ! -f "$folder/.done" ]; then
        update_index
        local fetch_start=$SECONDS tarball=""
        while true; do
            folder="$(source_folder "$library" "$version")"
            rm -rf "$folder"
            mkdir -p "$folder"
            log "fetching $package $version"
            if [[ "$UPSTREAM_ONLY" == *" $library "* ]]; then
                # The files that are missing fail the fetch; the upstream tarball must be there.
                what="its upstream tarball"
                (cd "$folder" && apt-get "${apt_options[@]}" -qq source --download-only "$package=$version" >/dev/null 2>&1) || true
                local upstream="${version#*:}"
                tarball="$(find "$folder" -maxdepth 1 -name "${package}_${upstream%-*}.orig.tar.*" -print -quit)"
                [ -z "$tarball" ] || break
            else
                what="its source files"
                (cd "$folder" && apt-get "${apt_options[@]}" -qq source --download-only "$package=$version" >&2) && break
            fi
            rm -rf "$folder"
            skipped+=("$version ($(awk -v version="$version" '$1 == version { printf "%s%s", n++ ? ", " : "", $2 }' <<<"${REVISIONS[$library]:-}"))")
            older=()
            while read -r other _; do
                [ -z "$other" ] || ! dpkg --compare-versions "$other" lt "$version" || older+=("$other")
            done <<<"${REVISIONS[$library]:-}"
            [ "${#older[@]}" -gt 0 ] || fail "$package $(printf '%s, ' "${skipped[@]}" | sed 's/, $//'): $what could not be fetched"
            version="$(newest_version "${older[@]}")"
        done
        if [ "${#skipped[@]}" -gt 0 ]; then
            local which="that revision's"
            [ "${#skipped[@]}" -eq 1 ] || which="those revisions'"
            log "WARNING: $package $(printf '%s, ' "${skipped[@]}" | sed 's/, $//') could not be fetched; building $version instead, without $which fixes"
        fi
        if [ -n "$tarball" ]; then
            mkdir -p "$folder/tree"
            tar -xf "$tarball" -C "$folder/tree" --strip-components=1 || fail "$package $version: its upstream tarball could not be unpacked"
        else
            (cd "$folder" && dpkg-source -x ./*.dsc tree >/dev/null 2>&1) || fail "$package $version: its source package could not be unpacked"
        fi
        touch "$folder/.done"
        log "fetched $package in $((SECONDS - fetch_start)) s"
    fi
    echo "$folder/tree"
}

# ---- Recipes --------------------------------------------------------------------------------
# Each runs with $src (the source tree), $out (the library's install folder), $work (an empty
# build folder) and $roots (the install folders of the libraries it builds on, ';'-separated).

# A library's configure checks cost most of its build on a busy machine (each is a small project
# of its own). Their answers for this compiler are kept in scripts/windows/checks/<library>.cmake
# and given to the configure step only while the compiler is the one they were found with; another
# compiler runs every check again. A build with VELLUNOR_WINDOWS_RECORD_CHECKS=1 writes the files
# that are missing or were found with another compiler (delete one to find its answers again).
cross_cmake() {
    local start=$SECONDS checks="$here/checks/$library.cmake" seed=() record=false
    if [ -f "$checks" ] && [ "$(head -n 1 "$checks")" = "# $compiler" ]; then
        seed=(-C "$checks")
    elif [ -n "${VELLUNOR_WINDOWS_RECORD_CHECKS:-}" ]; then
        record=true
    fi
    cmake "${seed[@]}" -S "$src" -B "$work" -G Ninja -Wno-dev --log-level=WARNING \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DVELLUNOR_WINDOWS_ROOTS="$roots" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$out" -DBUILD_SHARED_LIBS=ON "$@"
    step_time configure $start
    if $record; then
        # The checks' own results: yes/no answers and sizes, never paths or found packages.
        mkdir -p "$here/checks"
        {
            echo "# $compiler"
            sed -nE 's/^([A-Z][A-Z0-9_]*):INTERNAL=(|[0-9]+|TRUE|FALSE|ON|OFF)$/set(\1 "\2" CACHE INTERNAL "")/p' "$work/CMakeCache.txt" |
                { grep -vE '^set\((CMAKE_|FIND_PACKAGE_)|_FOUND ' || true; }
        } >"$checks"
    fi
    start=$SECONDS
    cmake --build "$work" -j "$jobs"
    cmake --install "$work" --strip
    step_time build $start
}

# Where the time goes, in the library's log (printed when it is built).
step_time() { echo "step-time $1 $(($SECONDS - $2)) s"; }

# Static only: linked into libpng and libcurl.
recipe_zlib() {
    mkdir -p "$out/include" "$out/lib"
    local files=(adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate inftrees trees uncompr zutil)
    printf '%s\n' "${files[@]}" | xargs -P "$jobs" -I{} "$cc" -O2 -c "$src/{}.c" -o "$work/{}.o"
    local objects=("${files[@]/#/$work/}")
    "$host-ar" rcs "$out/lib/libz.a" "${objects[@]/%/.o}"
    cp "$src/zlib.h" "$src/zconf.h" "$out/include/"
}

recipe_libpng() {
    cross_cmake -DPNG_SHARED=ON -DPNG_STATIC=OFF -DPNG_EXECUTABLES=OFF -DPNG_TESTS=OFF
}

# TrueType outlines only: no compressed, bzip2 or PNG-glyph fonts. Without HarfBuzz, as Debian
# builds it: HarfBuzz is built on FreeType, and shapes the text for SDL_ttf itself.
recipe_freetype() {
    cross_cmake -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
}

# Video with OpenGL, events, joysticks, threads, timers and files; no audio (the game plays
# through OpenAL), renderers, haptics, sensors, power, locale or HID devices.
recipe_sdl2() {
    cross_cmake -DSDL_SHARED=ON -DSDL_STATIC=OFF -DSDL_TEST=OFF -DSDL2_DISABLE_UNINSTALL=ON \
        -DSDL_AUDIO=OFF -DSDL_RENDER=OFF -DSDL_HAPTIC=OFF -DSDL_HIDAPI=OFF -DSDL_POWER=OFF \
        -DSDL_SENSOR=OFF -DSDL_LOCALE=OFF -DSDL_MISC=OFF -DSDL_VULKAN=OFF -DSDL_OPENGLES=OFF \
        -DSDL_RENDER_D3D=OFF -DSDL_WASAPI=OFF -DSDL_CCACHE=OFF
}

# PNG through libpng, as Debian's Linux build reads it (not stb_image), and BMP.
recipe_sdl2_image() {
    local format options=()
    for format in AVIF GIF JPG JXL LBM PCX PNM QOI SVG TGA TIF WEBP XCF XPM XV; do options+=("-DSDL2IMAGE_$format=OFF"); done
    cross_cmake -DSDL2IMAGE_VENDORED=OFF -DSDL2IMAGE_DEPS_SHARED=OFF -DSDL2IMAGE_SAMPLES=OFF -DSDL2IMAGE_TESTS=OFF \
        -DSDL2IMAGE_BACKEND_STB=OFF -DSDL2IMAGE_BACKEND_WIC=OFF -DSDL2IMAGE_PNG=ON -DSDL2IMAGE_BMP=ON "${options[@]}"
}

# On FreeType, as Debian builds it, without GLib, ICU or Graphite (HarfBuzz's own Unicode
# functions serve instead); Windows' own locks rather than winpthreads', and its C++ runtime linked
# in.
recipe_harfbuzz() {
    cross_cmake -DHB_HAVE_FREETYPE=ON -DHB_HAVE_GLIB=OFF -DHB_HAVE_ICU=OFF -DHB_HAVE_GRAPHITE2=OFF -DHB_BUILD_SUBSET=OFF \
        -DHB_BUILD_UTILS=OFF -DCMAKE_DISABLE_FIND_PACKAGE_Threads=ON "-DCMAKE_SHARED_LINKER_FLAGS=-static-libgcc -static-libstdc++"
}

# Shaped with HarfBuzz, as Debian builds it: the game's font keeps its kerning in its GPOS table,
# which FreeType alone does not apply.
recipe_sdl2_ttf() {
    cross_cmake -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=ON -DSDL2TTF_SAMPLES=OFF
}

# Its export list names the DLL "ogg.dll" while the build makes libogg.dll: a copy of the
# sources drops the name, as for libvorbis below.
recipe_ogg() {
    cp -a "$src" "$work/source"
    sed -i '/^LIBRARY/d' "$work/source"/win32/ogg.def
    src="$work/source" work="$work/build" cross_cmake -DINSTALL_DOCS=OFF -DBUILD_TESTING=OFF
}

# Its export lists name no library after LIBRARY, which GNU ld refuses; a copy of the sources
# drops those lines (the DLLs' names come from the build).
recipe_vorbis() {
    cp -a "$src" "$work/source"
    sed -i '/^LIBRARY[[:space:]]*$/d' "$work/source"/win32/*.def
    src="$work/source" work="$work/build" cross_cmake -DBUILD_TESTING=OFF
}

# The Windows outputs and the null and wave writers; no tools, examples, data files or EAX. Its
# C++ runtime is linked in.
recipe_openal() {
    cross_cmake -DALSOFT_UTILS=OFF -DALSOFT_EXAMPLES=OFF -DALSOFT_TESTS=OFF -DALSOFT_NO_CONFIG_UTIL=ON \
        -DALSOFT_INSTALL_CONFIG=OFF -DALSOFT_INSTALL_HRTF_DATA=OFF -DALSOFT_INSTALL_AMBDEC_PRESETS=OFF \
        -DALSOFT_INSTALL_EXAMPLES=OFF -DALSOFT_INSTALL_UTILS=OFF -DALSOFT_UPDATE_BUILD_VERSION=OFF -DALSOFT_EAX=OFF \
        -DALSOFT_STATIC_LIBGCC=ON -DALSOFT_STATIC_STDCXX=ON -DALSOFT_STATIC_WINPTHREAD=ON
}

# HTTP and HTTPS only, TLS through Windows' own Schannel, which verifies certificates against the
# system's store; gzip replies through zlib, as the Linux build accepts them. Built with upstream's
# own makefile for mingw (lib/Makefile.mk, on the Windows settings of lib/config-win32.h): its CMake
# build spends most of its time on configure checks whose answers that header already holds.
recipe_curl() {
    mkdir -p "$work/source" "$out/bin" "$out/lib" "$out/include"
    cp -a "$src/lib" "$src/include" "$work/source/"
    # That header turns on Unix-domain sockets, which the game never asks for.
    sed -i '/^#define USE_UNIX_SOCKETS$/d' "$work/source/lib/config-win32.h"
    mkdir -p "$work/source/lib/$host"
    CPPFLAGS="-DHTTP_ONLY -DCURL_DISABLE_LDAP -DCURL_DISABLE_LDAPS -DCURL_DISABLE_COOKIES -DCURL_DISABLE_NTLM -DCURL_DISABLE_HTTP_AUTH" CFLAGS=-O2 \
        make -C "$work/source/lib" -f Makefile.mk -j "$jobs" CC="$cc" AR="$host-ar" RC="$host-windres" \
        CFG=-schannel-sspi-zlib-ipv6 ZLIB_PATH="$roots" libcurl.dll
    "$host-strip" --strip-unneeded -o "$out/bin/libcurl.dll" "$work/source/lib/libcurl.dll"
    cp "$work/source/lib/libcurl.dll.a" "$out/lib/"
    cp -r "$src/include/curl" "$out/include/"
    rm -f "$out"/include/curl/Makefile*
}

# GLEW's multi-context build is its one C file compiled with GLEW_MX, as glew32mx.dll.
recipe_glewmx() {
    mkdir -p "$out/bin" "$out/lib/pkgconfig" "$out/include/GL"
    "$cc" -O2 -DGLEW_MX -DGLEW_BUILD -I"$src/include" -shared -s -o "$out/bin/glew32mx.dll" "$src/src/glew.c" \
        -Wl,--out-implib,"$out/lib/libglew32mx.dll.a" -lopengl32
    cp "$src/include/GL/glew.h" "$src/include/GL/wglew.h" "$out/include/GL/"
    cat >"$out/lib/pkgconfig/glewmx.pc" <<EOF
prefix=$out
Name: glewmx
Description: The OpenGL Extension Wrangler library, multi-context build
Version: 1.13.0
Cflags: -I\${prefix}/include -DGLEW_MX
Libs: -L\${prefix}/lib -lglew32mx -lopengl32
EOF
}

# ---- Building ------------------------------------------------------------------------------

folder_of() { echo "$cache/build/$1-${KEY[$1]}"; }

# Builds one library into its folder; its log stays in the cache when it fails.
build_one() {
    local library="$1"
    local out work src roots="" dependency
    out="$(folder_of "$library")"
    work="$cache/work/$library"
    read -r package _ <<<"${SOURCE[$library]}"
    version="${VERSION[$library]}"
    src="$(source_tree "$library")"
    for dependency in ${DEPENDS[$library]:-}; do roots+="${roots:+;}$(folder_of "$dependency")"; done

    rm -rf "$out" "$work"
    mkdir -p "$work"
    # pkg-config sees the dependencies only, never the machine's own (Linux) libraries. A failing
    # step ends the job (errexit holds in this subshell, which is not part of a condition).
    local pkgconfig="$work/no-pkgconfig"
    [ -z "$roots" ] || pkgconfig="$(tr ';' '\n' <<<"$roots" | sed 's|$|/lib/pkgconfig|' | paste -sd:)"
    (
        export PKG_CONFIG_LIBDIR="$pkgconfig" PKG_CONFIG_PATH=""
        "recipe_$library"
    ) >"$cache/work/$library.log" 2>&1

    local licenses="$out/licenses/$package" file
    mkdir -p "$licenses"
    if [ -f "$src/debian/copyright" ]; then
        cp "$src/debian/copyright" "$licenses/copyright"
    elif [ -n "${DEBIAN_COPYRIGHT[$library]:-}" ]; then
        local binary="${DEBIAN_COPYRIGHT[$library]}" installed
        installed="$(dpkg-query -W -f='${Version}' "$binary" 2>/dev/null || true)"
        [ "$installed" = "$version" ] || fail "$binary: the machine has ${installed:-no version}, but its copyright file is wanted for $package $version (scripts/install-deps.sh installs it)"
        cp "/usr/share/doc/$binary/copyright" "$licenses/copyright"
    fi
    for file in ${LICENSES[$library]}; do cp "$src/${file%%=*}" "$licenses/$(basename "${file#*=}")"; done
    if [ -n "${NOTICES[$library]:-}" ]; then
        (cd "$src" && find ${NOTICES[$library]} -type f \( -name '*.c' -o -name '*.cpp' -o -name '*.h' \) | LC_ALL=C sort |
            xargs awk "$notices_program") >"$licenses/NOTICES.txt"
        [ -s "$licenses/NOTICES.txt" ] || fail "$package: no licence notices found in ${NOTICES[$library]}"
    fi
    rm -rf "$work"
    touch "$out/.done"
}

# The comment blocks of C and C++ files (/* ... */, or a run of // lines) that hold a copyright line
# and are not the GNU licence's header of the library's own files (its COPYING), each after the
# file's name.
notices_program='
function flush() {
    if (block ~ /Copyright/ && block !~ /GNU (Library|Lesser) General Public/) printf "==> %s <==\n%s\n", name, block
    block = ""
}
FNR == 1 { flush(); inside = 0; slashes = 0; name = FILENAME }
inside { block = block $0 "\n"; if ($0 ~ /\*\//) { inside = 0; flush() }; next }
/^[ \t]*\/\// { block = block $0 "\n"; slashes = 1; next }
slashes { slashes = 0; flush() }
/^[ \t]*\/\*/ { block = $0 "\n"; if ($0 ~ /\*\//) flush(); else inside = 1 }
END { flush() }
'

# What every build shares: the steps above, the toolchain file and the compiler.
shared="$(declare -f source_folder take_version source_tree cross_cmake build_one; echo "$UPSTREAM_ONLY$notices_program"; sha256sum <"$toolchain"; echo "$compiler")"
declare -A KEY

# Keys in dependency order (every library's dependencies come before it in LEVELS).
LEVELS=(zlib ogg freetype sdl2 openal glewmx libpng vorbis curl harfbuzz sdl2_ttf sdl2_image)
make_keys() {
    local library text dependency
    for library in "${LEVELS[@]}"; do
        text="$library ${SOURCE[$library]} ${VERSION[$library]} ${LICENSES[$library]} ${NOTICES[$library]:-} ${DEBIAN_COPYRIGHT[$library]:-} $shared $(declare -f "recipe_$library")"
        [ ! -f "$here/checks/$library.cmake" ] || text+=" $(sha256sum <"$here/checks/$library.cmake")"
        for dependency in ${DEPENDS[$library]:-}; do text+=" ${KEY[$dependency]}"; done
        KEY[$library]="$(sha256sum <<<"$text" | cut -c1-12)"
    done
}
for library in "${LEVELS[@]}"; do take_version "$library"; done
make_keys

# The gathered folder: every library's files, pkg-config files that point into it (one for the
# static zlib, which libpng's names) and SimpleIni's header.
gather() {
    local gathered="$1" library pc package version installed
    rm -rf "$gathered"
    mkdir -p "$gathered/include" "$gathered/licenses"
    for library in "${LEVELS[@]}"; do cp -a "$(folder_of "$library")/." "$gathered/"; done
    rm -f "$gathered/.done"
    printf '%s\n' "prefix=$gathered" "Name: zlib" "Description: zlib compression library" "Version: 1.2.13" \
        'Cflags: -I${prefix}/include' 'Libs: -L${prefix}/lib -lz' >"$gathered/lib/pkgconfig/zlib.pc"
    # The libraries' own package files name their build folders: they are made to name this one.
    for pc in "$gathered"/lib/pkgconfig/*.pc; do sed -i "s|^prefix=.*|prefix=$gathered|" "$pc"; done
    # (matched by their names alone, so a cache moved elsewhere still works).
    grep -rlZE "/build/[a-z0-9_]+-[0-9a-f]{12}" "$gathered/lib" | xargs -0 -r sed -i -E "s#[^ ;\"'=]*/build/[a-z0-9_]+-[0-9a-f]{12}#$gathered#g"

    read -r package version <<<"$SIMPLEINI_PACKAGE"
    installed="$(dpkg-query -W -f='${Version}' "$package" 2>/dev/null || true)"
    [ "$installed" = "$version" ] || fail "$package: the machine has ${installed:-no version}, but this build expects $version (scripts/install-deps.sh installs it); check it and change its pin in scripts/windows/libraries.sh"
    cp /usr/include/SimpleIni.h "$gathered/include/"
    mkdir -p "$gathered/licenses/libsimpleini"
    cp "/usr/share/doc/$package/copyright" "$gathered/licenses/libsimpleini/copyright"
    touch "$gathered/.done"
}

# Everything below runs from this function, read whole before it starts, and the script ends on
# the line that calls it: the file may change while a long build runs (bash would otherwise go on
# reading the changed file where the old one ended).
main() {
    mkdir -p "$cache/build" "$cache/work"
    missing=()
    for library in "${ORDER[@]}"; do [ -f "$(folder_of "$library")/.done" ] || missing+=("$library"); done

    # The sources are fetched one at a time (the package tools share their lists), in the order the
    # builds start, while the builds whose sources are there already run.
    declare -A state=() fetched=()
    for library in "${ORDER[@]}"; do state[$library]=done; done
    to_fetch=()
    for library in "${missing[@]}"; do
        state[$library]=waiting
        if source_tree_ready "$library"; then fetched[$library]=true; else fetched[$library]=false; to_fetch+=("$library"); fi
    done
    [ "${#to_fetch[@]}" -eq 0 ] || update_index
    declare -A running=() begun=() share=()
    free=$jobs
    fetcher="" fetching=""
    versions=""
    for library in "${ORDER[@]}"; do versions+="${versions:+, }${SOURCE[$library]%% *} ${VERSION[$library]}"; done
    log "sources: $versions"
    started=$SECONDS
    # Every job runs in a process group of its own, so a failure can stop the others whole.
    set -m
    while true; do
        if [ -z "$fetcher" ] && [ "${#to_fetch[@]}" -gt 0 ]; then
            fetching="${to_fetch[0]}"
            to_fetch=("${to_fetch[@]:1}")
            source_tree "$fetching" >/dev/null &
            fetcher=$!
        fi
        # The processes in use stay within jobs: a build of one file takes one, any other all that
        # are free once half of them are at least (a build cannot take more when others end, and
        # a long one started on few would hold up those that wait for it), and none starts while
        # all are in use.
        for library in "${missing[@]}"; do
            [ "${state[$library]}" = waiting ] || continue
            [ "$free" -gt 0 ] || break
            ready=${fetched[$library]}
            for dependency in ${DEPENDS[$library]:-}; do [ "${state[$dependency]}" = done ] || ready=false; done
            $ready || continue
            if [[ "$ONE_FILE" == *" $library "* ]]; then
                share[$library]=1
            elif [ "$free" -ge $(((jobs + 1) / 2)) ]; then
                share[$library]=$free
            else
                continue
            fi
            free=$((free - share[$library]))
            log "building $library (${SOURCE[$library]%% *} ${VERSION[$library]}), ${share[$library]} of $jobs processes"
            jobs=${share[$library]} build_one "$library" &
            running[$!]="$library"
            state[$library]=running
            begun[$library]=$SECONDS
        done
        [ "${#running[@]}" -gt 0 ] || [ -n "$fetcher" ] || break
        finished=""
        status=0
        wait -n -p finished ${fetcher:+"$fetcher"} "${!running[@]}" || status=$?
        if [ -n "$fetcher" ] && [ "$finished" = "$fetcher" ]; then
            fetcher=""
            if [ "$status" -ne 0 ]; then
                for pid in "${!running[@]}"; do kill -- "-$pid" 2>/dev/null || true; done
                wait || true
                fail "the sources of $fetching could not be fetched"
            fi
            fetched[$fetching]=true
            # Another revision fetched in place of the one taken: the version is taken again, from
            # the cache as the next run takes it, and with it the keys of the library and of those
            # built on it, whose builds may be there already or not.
            if ! source_tree_ready "$fetching"; then
                take_version "$fetching"
                make_keys
                for library in "${ORDER[@]}"; do
                    [ "${state[$library]}" != running ] || continue
                    if [ -f "$(folder_of "$library")/.done" ]; then
                        state[$library]=done
                    elif [ "${state[$library]}" = done ]; then
                        state[$library]=waiting
                        missing+=("$library")
                        if source_tree_ready "$library"; then fetched[$library]=true; else fetched[$library]=false; to_fetch+=("$library"); fi
                    fi
                done
            fi
            continue
        fi
        library="${running[$finished]}"
        unset "running[$finished]"
        free=$((free + share[$library]))
        if [ "$status" -ne 0 ]; then
            tail -n 30 "$cache/work/$library.log" >&2
            for pid in ${fetcher:+"$fetcher"} "${!running[@]}"; do kill -- "-$pid" 2>/dev/null || true; done
            wait || true
            fail "$library failed to build; its log is $cache/work/$library.log"
        fi
        state[$library]=done
        log "built $library in $((SECONDS - begun[$library])) s ($((SECONDS - started)) s since the first build started; $(sed -n 's/^step-time //p' "$cache/work/$library.log" | paste -sd, | sed 's/,/, /g'))"
    done
    set +m
    for library in "${missing[@]}"; do
        [ "${state[$library]}" = done ] || fail "$library was never built: its dependencies failed"
    done

    all_key="$( (for library in "${LEVELS[@]}"; do echo "${KEY[$library]}"; done; echo "$SIMPLEINI_PACKAGE"; declare -f gather) | sha256sum | cut -c1-12)"
    [ -f "$cache/$all_key/.done" ] || gather "$cache/$all_key"
    echo "$cache/$all_key"
}

main; exit
