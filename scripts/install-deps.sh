#!/usr/bin/env bash
# Installs the Debian packages the project needs and are missing: "play" for building and
# starting the game, "test" for the test suite, "ci" for the sanitizer and fuzz passes too,
# "windows" for building the Windows game (scripts/build-windows.sh) and running it under Wine,
# "bench" for the measuring scripts in bench/ and their profiles.
set -euo pipefail

purpose="${1:-test}"

build=(g++ cmake ninja-build pkg-config make)
libraries=(libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libx11-dev libsimpleini-dev libglewmx-dev libgl-dev libglu1-mesa-dev libcurl4-openssl-dev ca-certificates libopenal-dev libvorbis-dev libsecret-1-dev libdbus-1-dev)
display=(xvfb xauth libgl1-mesa-dri)
# The game's font, copied into the data at build time.
fonts=(fonts-league-spartan)
testing=(libgtest-dev libbenchmark-dev fonts-dejavu-core)
# The end-to-end runs: real X input (xdotool, and XTest through its library from the player)
# and the screen read by Debian's Python with numpy.
testing+=(xdotool libxtst6 x11-apps python3 python3-numpy)
# The launcher's test finds the display library's own message box with xwininfo.
testing+=(x11-utils)
# The token store's tests: a private D-Bus session with gnome-keyring as the Secret Service.
testing+=(dbus-daemon dbus-bin gnome-keyring)
# The stand-in service checks request signatures with GLib's MD5.
testing+=(libglib2.0-dev)
ci=(clang libclang-rt-14-dev)
# The Windows game: the mingw-w64 cross compiler, Debian's tools to unpack source packages, Wine
# to run it, and a virtual X server with real input and screenshots for its run in CI, read by
# Debian's Python with numpy; GoogleTest's sources for its rule tests (built with
# -DVELLUNOR_TESTS=ON) and the platform tests.
windows=(g++-mingw-w64-x86-64-posix dpkg-dev wine64 xvfb xauth xdotool x11-apps python3 python3-numpy googletest)
# The measuring scripts: Neverball as the program measured beside the game (never built on or
# read), the profiler and the heap recorder.
bench=(neverball linux-perf heaptrack)

packages=("${build[@]}" "${libraries[@]}" "${display[@]}" "${fonts[@]}")
case "$purpose" in
    play) ;;
    test) packages+=("${testing[@]}") ;;
    # CI also builds and runs the Windows game and its tests.
    ci) packages+=("${testing[@]}" "${ci[@]}" "${windows[@]}") ;;
    windows) packages+=("${windows[@]}") ;;
    bench) packages+=("${testing[@]}" "${bench[@]}") ;;
    *) echo "usage: $0 [play|test|ci|windows|bench]" >&2; exit 2 ;;
esac

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null; then
        echo "Nothing was installed: that needs root, and sudo was not found. Run as root:" >&2
        echo "    apt-get install --no-install-recommends ${missing[*]}" >&2
        exit 1
    fi
    sudo=(sudo)
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
