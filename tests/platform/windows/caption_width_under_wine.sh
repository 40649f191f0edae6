#!/usr/bin/env bash
# One text has one width on Linux and on Windows: the Linux game (of a native build) and the
# Windows game under Wine, each on a virtual X server of 1024x768 of its own, reach the title page,
# and the white caption of its upper button ("START GAME") must be as many pixels wide in both.
# The game's font keeps its kerning in its GPOS table, which SDL_ttf applies only when it shapes
# with HarfBuzz, as Debian's Linux build does. Keeps both title pages' screenshots and the logs in
# the output folder.
# Usage: caption_width_under_wine.sh <native build folder> <Windows build folder> <output folder>
set -euo pipefail

native="$(cd "$1" && pwd)"
build="$(cd "$2" && pwd)"
out="$3"
mkdir -p "$out"
out="$(cd "$out" && pwd)"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
scripts="$here/../../scripts"
rm -f "$out"/title-*.png "$out"/missed-*.png

# Debian's Python, with its numpy.
python=/usr/bin/python3
for tool in Xvfb xdotool "$python"; do
    command -v "$tool" >/dev/null || { echo "missing $tool (scripts/install-deps.sh windows)"; exit 1; }
done
[ -x "$native/game/bin/linux/vellunor" ] || { echo "No Linux game in $native (scripts/build.sh)"; exit 1; }
[ -f "$build/game/bin/windows/vellunor.exe" ] || { echo "No Windows game in $build (scripts/build-windows.sh)"; exit 1; }
# shellcheck source=tests/platform/windows/wine_common.sh
source "$here/wine_common.sh"
export LP_NUM_THREADS=0 E2E_OUT="$out"

# The Linux game runs in a scratch game folder (program copied, data folders linked) with a home
# of its own and no session bus, so the native build's folder and the user's settings stay as
# they are.
scratch="$(mktemp -d)"
game_pid="" xvfb=""
stop() {
    if [ -n "$game_pid" ]; then kill "$game_pid" 2>/dev/null || true; wait "$game_pid" 2>/dev/null || true; fi
    game_pid=""
    "$wineserver" -k 2>/dev/null || true
    if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; fi
    xvfb=""
}
trap 'stop; rm -rf "$scratch"' EXIT
fail() { echo "FAILED: $*"; exit 1; }

# Starts the program given in its folder on a display of its own, with its log at the path given;
# waits for the title page and sets width to the caption's width.
caption_of() {
    local name="$1" folder="$2" log="$3"
    shift 3
    start_wine_display 1024x768 "$out/xvfb-$name.log"
    for _ in $(seq 100); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done
    [ "$name" != windows ] || set_up_wine_prefix "$out/wineboot.log"
    rm -f "$log"
    (cd "$folder" && exec "$@") >"$out/$name.log" 2>&1 &
    game_pid=$!
    local start=$SECONDS
    until grep -q "Application Run" "$log" 2>/dev/null; do
        kill -0 "$game_pid" 2>/dev/null || fail "the $name game ended during its start"
        [ $((SECONDS - start)) -lt 300 ] || fail "the $name game did not start within 300 s"
        sleep 0.5
    done
    "$python" "$scripts/e2e_screen.py" wait title 180 click:skip || fail "no title page in the $name game"
    "$python" "$scripts/e2e_screen.py" shot "$out/title-$name.png"
    width="$("$python" "$here/wine_play.py" "$scripts" caption)"
    stop
}

mkdir -p "$scratch/game/bin/linux" "$scratch/game/data" "$scratch/home"
cp "$native/game/bin/linux/vellunor" "$scratch/game/bin/linux/"
for entry in "$native/game/data"/*; do ln -s "$entry" "$scratch/game/data/"; done
caption_of linux "$scratch/game/bin/linux" "$scratch/game/logfile.html" \
    env HOME="$scratch/home" DBUS_SESSION_BUS_ADDRESS="unix:path=$scratch/no-bus" ./vellunor
linux=$width
rm -f "$build/game/config.ini"
caption_of windows "$build/game/bin/windows" "$build/game/logfile.html" "$wine" ./vellunor.exe
windows=$width

echo "\"START GAME\": $linux px on Linux, $windows px on Windows"
[ "$linux" -gt 0 ] || fail "no caption found on the Linux title page (title-linux.png)"
[ "$linux" = "$windows" ] || fail "the caption is $linux px wide on Linux but $windows px on Windows (title-*.png)"
echo "Caption width under Wine: 1 passed, 0 failed"
