#!/usr/bin/env bash
# Builds the game for 64-bit Windows into build-windows/ (or VELLUNOR_WINDOWS_BUILD_DIR): the
# libraries from Debian's source packages (scripts/windows/libraries.sh, kept in a cache outside
# the checkout), the game cross-built with mingw-w64 (-O2 as the Linux build, without debug
# information), its DLLs and their licences beside it, and the same data folder as the Linux
# build. The data generators are host tools: their data comes from VELLUNOR_GAME_DATA_FROM (a
# native build's game/data folder) or from a native build made here in build-windows/host. The
# game is then build-windows/game/bin/windows/vellunor.exe.
#   --run   starts it afterwards under Wine (scripts/run-windows.sh)
# Other arguments go to the game's configure step.
set -euo pipefail

# The DLLs a Windows program or DLL imports, by the names it gives them.
imports() { x86_64-w64-mingw32-objdump -p "$1" | sed -n 's/^\tDLL Name: //p'; }

# Read whole before it runs: the script may change while a long build runs.
main() {
    root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
    build="${VELLUNOR_WINDOWS_BUILD_DIR:-$root/build-windows}"
    run=false
    arguments=()
    for argument in "$@"; do
        if [ "$argument" = --run ]; then run=true; else arguments+=("$argument"); fi
    done

    bash "$root/scripts/install-deps.sh" windows
    prefix="$(bash "$root/scripts/windows/libraries.sh")"

    data="${VELLUNOR_GAME_DATA_FROM:-}"
    if [ -z "$data" ]; then
        VELLUNOR_BUILD_DIR="$build/host" VELLUNOR_TARGETS=game_data bash "$root/scripts/build.sh" -DVELLUNOR_TESTS=OFF
        data="$build/host/game/data"
    fi

    # Another set of libraries is a new configuration: pkg-config's answers are kept in the cache.
    if [ -f "$build/CMakeCache.txt" ] && ! grep -qxF "VELLUNOR_WINDOWS_ROOTS:UNINITIALIZED=$prefix" "$build/CMakeCache.txt"; then
        rm -f "$build/CMakeCache.txt"
    fi
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
        -DCMAKE_BUILD_TYPE=Release "-DCMAKE_C_FLAGS_RELEASE=-O2 -DNDEBUG" "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG" \
        -DVELLUNOR_WINDOWS_ROOTS="$prefix" -DVELLUNOR_TESTS=OFF -DVELLUNOR_GAME_DATA_FROM="$data" "${arguments[@]}" >/dev/null
    cmake --build "$build"

    # The libraries' DLLs the game loads beside it (those it imports, and those these import in
    # turn), each library with its licence files in licenses/.
    bin="$build/game/bin/windows"
    rm -f "$bin"/*.dll
    local loads=("$bin/vellunor.exe") dll
    while [ "${#loads[@]}" -gt 0 ]; do
        for dll in $(imports "${loads[0]}"); do
            [ ! -f "$prefix/bin/$dll" ] || [ -e "$bin/$dll" ] || { cp "$prefix/bin/$dll" "$bin/" && loads+=("$bin/$dll"); }
        done
        loads=("${loads[@]:1}")
    done
    rm -rf "$bin/licenses"
    cp -r "$prefix/licenses" "$bin/licenses"
    # The compiler's runtime is linked into the game and into every DLL: libgcc and libstdc++
    # (GCC's licence with its runtime library exception), winpthreads and mingw-w64's start-up
    # code. Debian's copyright files of the packages they come from, by their source package.
    local package
    for package in gcc-mingw-w64-base=gcc-mingw-w64 mingw-w64-x86-64-dev=mingw-w64; do
        [ -f "/usr/share/doc/${package%%=*}/copyright" ] || { echo "No copyright file of ${package%%=*} (scripts/install-deps.sh windows installs it)" >&2; exit 1; }
        mkdir -p "$bin/licenses/${package#*=}"
        cp "/usr/share/doc/${package%%=*}/copyright" "$bin/licenses/${package#*=}/copyright"
    done
    # The licence texts Debian's copyright files name in /usr/share/common-licenses (Windows has
    # no such folder).
    local name
    mkdir -p "$bin/licenses/common-licenses"
    for name in $(grep -rhoE '/usr/share/common-licenses/[A-Za-z0-9.+-]*[A-Za-z0-9+]' "$bin/licenses" | sed 's|.*/||' | sort -u); do
        [ -f "/usr/share/common-licenses/$name" ] || { echo "A copyright file names /usr/share/common-licenses/$name, which is missing" >&2; exit 1; }
        cp -L "/usr/share/common-licenses/$name" "$bin/licenses/common-licenses/$name"
    done

    # Every DLL the game and its libraries import must be one of these or part of Windows, and
    # every one of these must be imported by the game or another of them.
    local imported
    imported="$(for file in "$bin"/*.exe "$bin"/*.dll; do imports "$file"; done | sort -u)"
    missing="$(while read -r dll; do
        [ -e "$bin/$dll" ] || [ -n "$(find /usr/lib/x86_64-linux-gnu/wine/x86_64-windows -maxdepth 1 -iname "$dll" -print -quit)" ] || echo "$dll"
    done <<<"$imported")"
    [ -z "$missing" ] || { echo "The Windows game imports DLLs it does not ship: $missing" >&2; exit 1; }
    unused="$(for file in "$bin"/*.dll; do grep -qixF "${file##*/}" <<<"$imported" || echo "${file##*/}"; done)"
    [ -z "$unused" ] || { echo "The Windows game ships DLLs that nothing imports: $unused" >&2; exit 1; }
    echo "Windows game: $bin/vellunor.exe"

    if $run; then exec bash "$root/scripts/run-windows.sh" "$build"; fi
}

main "$@"; exit
