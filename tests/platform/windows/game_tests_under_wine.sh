#!/usr/bin/env bash
# Runs the game's rule tests of a Windows build (tests/game's test_game_windows.exe, made by
# scripts/build-windows.sh -DVELLUNOR_TESTS=ON) under Wine on a virtual X server of its own,
# with the game's DLLs from its game folder and OpenAL Soft's null output, in the build's Wine
# prefix. Prints the tests' count passed and failed; the exit code is the test program's.
# Usage: game_tests_under_wine.sh <Windows build folder> [GoogleTest arguments]
set -euo pipefail

build="$(cd "$1" && pwd)"
shift
folder="$build/tests/game"
[ -f "$folder/test_game_windows.exe" ] || { echo "No $folder/test_game_windows.exe: build with scripts/build-windows.sh -DVELLUNOR_TESTS=ON"; exit 1; }
command -v Xvfb >/dev/null || { echo "missing Xvfb (scripts/install-deps.sh windows)"; exit 1; }
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=tests/platform/windows/wine_common.sh
source "$here/wine_common.sh"
# The libraries' DLLs are found in the game's folder; Wine's drive Z: is the Linux root.
bin="$build/game/bin/windows"
export WINEPATH="Z:${bin//\//\\}"

start_wine_display 1024x768 /dev/null
cleanup() {
    "$wineserver" -k 2>/dev/null || true
    kill "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT
for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X${DISPLAY#:}" ] && break; sleep 0.1; done

set_up_wine_prefix /dev/null

# Without a window manager Wine waits 2 s for one whenever a window it leaves to the manager is
# hidden (each test closes one); the test program's windows are left to Wine.
if ! grep -qF '[Software\\Wine\\AppDefaults\\test_game_windows.exe\\X11 Driver]' "$WINEPREFIX/user.reg"; then
    "$wine" reg add 'HKCU\Software\Wine\AppDefaults\test_game_windows.exe\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
    "$wineserver" -w
fi

start=$SECONDS
status=0
rm -f "$folder/results.xml"
(cd "$folder" && exec timeout 900 "$wine" ./test_game_windows.exe --gtest_output=xml:results.xml "$@") || status=$?
"$wineserver" -w
total="" failed=""
if [ -f "$folder/results.xml" ]; then
    read -r total failed < <(sed -n 's/^<testsuites tests="\([0-9]*\)" failures="\([0-9]*\)".*/\1 \2/p' "$folder/results.xml") || true
fi
if [ -z "$total" ]; then
    echo "Windows game tests: no results (exit code $status after $((SECONDS - start)) s)"
    exit $((status == 0 ? 1 : status))
fi
echo "Windows game tests: $((total - failed)) passed, $failed failed in $((SECONDS - start)) s"
exit "$status"
