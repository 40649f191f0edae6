#!/usr/bin/env bash
# Plays the Windows game under Wine on a virtual X server (Mesa's software renderer through Wine's
# OpenGL, OpenAL Soft's null output): it must reach the title page (seen in the screen's pixels),
# start a game on a real X click, keep playing for at least 5 s, and quit on Alt+F4 with exit
# code 0, "Shut Down" in its log and "config.ini" saved with Windows line ends. Keeps PNG
# screenshots of the title page and of the game, and the logs, in the output folder.
# Usage: game_under_wine.sh <Windows build folder> <output folder>
set -euo pipefail

build="$(cd "$1" && pwd)"
out="$2"
mkdir -p "$out"
out="$(cd "$out" && pwd)"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
scripts="$here/../../scripts"
game="$build/game"
rm -f "$out"/*.xwd "$out"/*.png

for tool in Xvfb xdotool xwd od python3; do
    command -v "$tool" >/dev/null || { echo "missing $tool (scripts/install-deps.sh windows)"; exit 1; }
done
wine="$(command -v wine64 || echo /usr/lib/wine/wine64)"
wineserver="$(command -v wineserver || echo /usr/lib/wine/wineserver)"
export WINEPREFIX="$build/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export ALSOFT_DRIVERS=null
# The software renderer draws in the game's own thread: its worker threads, each waiting for the
# slowest, make frames of seconds when every core is busy.
export LP_NUM_THREADS=0

display=99
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
export DISPLAY=":$display"
width=640 height=480
Xvfb "$DISPLAY" -screen 0 "${width}x${height}x24" -noreset >"$out/xvfb.log" 2>&1 &
xvfb=$!
game_pid=""
cleanup() {
    if [ -n "$game_pid" ]; then kill "$game_pid" 2>/dev/null || true; fi
    "$wineserver" -k 2>/dev/null || true
    kill "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT
for _ in $(seq 100); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done

# A new prefix is set up once, before the game's clock starts.
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    start=$SECONDS
    timeout 600 "$wine" wineboot --init >"$out/wineboot.log" 2>&1
    "$wineserver" -w
    echo "Wine prefix set up in $((SECONDS - start)) s"
fi

log="$game/logfile.html"
config="$game/config.ini"
rm -f "$log" "$config"
(cd "$game/bin/windows" && exec "$wine" ./vellunor.exe) >"$out/wine.log" 2>&1 &
game_pid=$!

alive() { kill -0 "$game_pid" 2>/dev/null; }
fail() {
    echo "FAILED: $*"
    [ -f "$log" ] && cp "$log" "$out/logfile.html"
    exit 1
}

# Where the menu's buttons are: the window fills the screen, and the menu places in units of
# its height h (see tests/scripts/e2e_screen.py): START is the right box's upper button; a
# click low in the middle skips the intro.
at() { awk -v w="$width" -v h="$height" "BEGIN { printf \"%d\", $1 }"; }
UPPER_X=$(at "w - 0.09 * h") UPPER_Y=$(at "h / 2 + 0.092 * h")
SKIP_X=$(at "w / 2") SKIP_Y=$(at "h * 0.91")

# The pages are told by the end-to-end runs' screen reader (the menu's buttons by their colours);
# grab keeps the screen for the game's screenshot.
screen="$out/screen.xwd"
grab() { xwd -root -silent -out "$screen"; }
title_page() { python3 "$scripts/e2e_screen.py" is title; }
results_page() { python3 "$scripts/e2e_screen.py" is results; }
not_title_page() { ! title_page; }

# The page test must hold on two readings in a row; the action runs again every retry seconds.
wait_for() {
    local name="$1" test="$2" limit="$3" retry="$4" action="$5"
    local start=$SECONDS last=$SECONDS hits=0
    while [ $((SECONDS - start)) -lt "$limit" ]; do
        alive || fail "the game ended early, waiting for $name"
        grab
        if "$test"; then
            hits=$((hits + 1))
            [ "$hits" -ge 2 ] && { echo "$name after $((SECONDS - start)) s"; return 0; }
        else
            hits=0
            if [ $((SECONDS - last)) -ge "$retry" ]; then
                $action
                last=$SECONDS
            fi
        fi
        sleep 0.3
    done
    shot "missed-$name"
    fail "no $name within $limit s"
}
shot() {
    xwd -root -silent -out "$out/$1.xwd"
    python3 "$scripts/xwd2png.py" "$out/$1.xwd" "$out/$1.png"
    rm -f "$out/$1.xwd"
    echo "screenshot $out/$1.png"
}
# A slow frame can miss a short click: the mouse rests, then the button stays down a while.
click() { xdotool mousemove "$1" "$2"; sleep 0.5; xdotool mousedown 1; sleep 0.5; xdotool mouseup 1; }
skip_intro() { click "$SKIP_X" "$SKIP_Y"; }
# The game starts with the last click on START: its own clock runs no faster than the wall's.
click_start() { click "$UPPER_X" "$UPPER_Y"; clicked="$EPOCHREALTIME"; }
# Tenths of a second since a moment of $EPOCHREALTIME.
tenths_since() { awk -v now="$EPOCHREALTIME" -v then="$1" 'BEGIN { printf "%d", (now - then) * 10 }'; }

start=$SECONDS
until grep -q "Application Run" "$log" 2>/dev/null; do
    alive || fail "the game ended during its start"
    [ $((SECONDS - start)) -lt 300 ] || fail "the game did not start within 300 s"
    sleep 0.5
done
echo "started in $((SECONDS - start)) s"

skip_intro
wait_for title title_page 180 8 skip_intro
shot title

click_start
wait_for game not_title_page 120 10 click_start
# The game plays on for at least 5 s from the click that started it: a reading of the play
# 5 s after that click, and no return to the title page (where a game shorter than 10 s goes)
# or results page since, on two readings in a row (the floor's tiles pass for buttons seldom,
# and never twice). The floor stays whole for the first 5.9 s of a game's own time (the first
# new row, all holes, reaches the rock then), so the rock cannot have fallen yet; it jumps all
# the while, real key input into the game.
( while true; do xdotool keydown space; sleep 0.15; xdotool keyup space; sleep 0.45; done ) &
jumper=$!
played=$clicked seen=0 stops=0
while [ "$seen" -lt 50 ]; do
    alive || fail "the game ended during play"
    [ "$(tenths_since "$played")" -lt 1200 ] || fail "no reading of the play within 120 s"
    grab
    if title_page || results_page; then
        stops=$((stops + 1))
    else
        # The game's screenshot is the last reading of the play.
        stops=0 seen=$(tenths_since "$played")
        cp "$screen" "$out/game.xwd"
    fi
    [ "$stops" -lt 2 ] || { kill "$jumper"; shot missed-game; fail "the game stopped after $((seen / 10)).$((seen % 10)) s of play seen"; }
    sleep 0.5
done
kill "$jumper"
python3 "$scripts/xwd2png.py" "$out/game.xwd" "$out/game.png"
rm -f "$out/game.xwd"
echo "screenshot $out/game.png"
echo "played $((seen / 10)).$((seen % 10)) s from the click"

# Alt+F4 closes the window, which quits the game as its own exit does.
quit=$SECONDS last=$SECONDS
xdotool key alt+F4
while alive; do
    [ $((SECONDS - quit)) -lt 120 ] || fail "the game did not quit within 120 s"
    if [ $((SECONDS - last)) -ge 10 ]; then xdotool key alt+F4; last=$SECONDS; fi
    sleep 0.2
done
status=0
wait "$game_pid" || status=$?
game_pid=""
rm -f "$screen"
cp "$log" "$out/logfile.html"
echo "exit code $status after $((SECONDS - quit)) s"
[ "$status" -eq 0 ] || fail "exit code $status"
grep -q "Shut Down" "$log" || fail "no \"Shut Down\" in the log"
[ -f "$config" ] || fail "config.ini was not saved"
cp "$config" "$out/config.ini"
grep -q $'\\[System\\]\r$' "$config" || fail "config.ini has no [System] section with Windows line ends"
! grep -qv $'\r$' <(tail -c +4 "$config") || fail "config.ini has lines without a carriage return"
if grep -q 'class="error"' "$log"; then
    grep 'class="error"' "$log"
    fail "errors in the log"
fi
echo "Windows game under Wine: 1 passed, 0 failed"
