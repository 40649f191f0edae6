#!/usr/bin/env bash
# Plays the Windows game under Wine on a virtual X server (Mesa's software renderer through Wine's
# OpenGL, OpenAL Soft's null output): it must reach the title page (seen in the screen's pixels),
# start a game on a real X click, play it for at least 5 s (the dance floor seen, the screen
# changing, the rock jumping on the jump key), return to the title page without a results page
# when the rock falls before 10 s (the Windows rule for short games), and quit on Alt+F4 with
# exit code 0, "Shut Down" in its log and "config.ini" saved with Windows line ends. Keeps PNG
# screenshots of the title page and of the game, the readings of the play (play.txt), the logs
# and "config.ini" in the output folder, also when it fails.
# Usage: game_under_wine.sh <Windows build folder> <output folder>
set -euo pipefail

build="$(cd "$1" && pwd)"
out="$2"
mkdir -p "$out"
out="$(cd "$out" && pwd)"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
scripts="$here/../../scripts"
game="$build/game"
rm -f "$out"/*.xwd "$out"/*.png "$out/config.ini" "$out/logfile.html" "$out/play.txt"

shopt -s nullglob
# Debian's Python, with its numpy.
python=/usr/bin/python3
for tool in Xvfb xdotool xwd od "$python"; do
    command -v "$tool" >/dev/null || { echo "missing $tool (scripts/install-deps.sh windows)"; exit 1; }
done
# shellcheck source=tests/platform/windows/wine_common.sh
source "$here/wine_common.sh"
# The software renderer draws in the game's own thread: its worker threads, each waiting for the
# slowest, make frames of seconds when every core is busy.
export LP_NUM_THREADS=0

width=640 height=480
start_wine_display "${width}x${height}" "$out/xvfb.log"
game_pid="" jumper=""
cleanup() {
    if [ -n "$jumper" ]; then kill "$jumper" 2>/dev/null || true; fi
    xdotool keyup space keyup Right 2>/dev/null || true
    if [ -n "$game_pid" ]; then kill "$game_pid" 2>/dev/null || true; fi
    "$wineserver" -k 2>/dev/null || true
    kill "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT
for _ in $(seq 100); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done

set_up_wine_prefix "$out/wineboot.log"

log="$game/logfile.html"
config="$game/config.ini"
rm -f "$log" "$config"
(cd "$game/bin/windows" && exec "$wine" ./vellunor.exe) >"$out/wine.log" 2>&1 &
game_pid=$!

alive() { kill -0 "$game_pid" 2>/dev/null; }
fail() {
    echo "FAILED: $*"
    [ ! -f "$log" ] || cp "$log" "$out/logfile.html"
    [ ! -f "$config" ] || cp "$config" "$out/config.ini"
    exit 1
}

# Where the menu's buttons are: the window fills the screen, and the menu places in units of
# its height h (see tests/scripts/e2e_screen.py): START is the right box's upper button; a
# click low in the middle skips the intro.
at() { awk -v w="$width" -v h="$height" "BEGIN { printf \"%d\", $1 }"; }
UPPER_X=$(at "w - 0.09 * h") UPPER_Y=$(at "h / 2 + 0.092 * h")
SKIP_X=$(at "w / 2") SKIP_Y=$(at "h * 0.91")

# The pages are told by the end-to-end runs' screen reader (the menu's buttons by their colours).
screen="$out/screen.xwd"
grab() { xwd -root -silent -out "$screen"; }
title_page() { "$python" "$scripts/e2e_screen.py" is title; }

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
    "$python" "$scripts/xwd2png.py" "$out/$1.xwd" "$out/$1.png"
    rm -f "$out/$1.xwd"
    echo "screenshot $out/$1.png"
}
# A slow frame can miss a short click: the mouse rests, then the button stays down a while
# (0.5 s, or the seconds given).
click() { xdotool mousemove "$1" "$2"; sleep 0.5; xdotool mousedown 1; sleep "${3:-0.5}"; xdotool mouseup 1; }
skip_intro() { click "$SKIP_X" "$SKIP_Y"; }
# The game starts with the press on START (the menu acts on presses) and its own clock runs no
# faster than the wall's; the time is taken at the release, so the play is timed short, never
# long, by the button's 0.25 s down.
click_start() { click "$UPPER_X" "$UPPER_Y" 0.25; clicked="$EPOCHREALTIME"; }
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

# The game plays on for at least 5 s from the click that started it, and really plays: the
# readings show the dance floor, the screen changes, and the rock jumps on the jump key (pressed
# from 1.2 s to 3.5 s, real key input into the game) and rests on the floor (wine_play.py says
# how). The floor stays whole for the first 5.9 s of a game's own time (the first generated row
# reaches the rock then), so the rock cannot have fallen before. The screen is read that near
# the fall only in dumps taken at known times (xwd takes hundredths of a second), every 0.3 s
# until two are 5 s old or more, and judged afterwards: each judgement takes longer than the
# time left.
jumps_until=35
grab_play() {
    local count=0 late=0 now left
    rm -f "$out"/play-*.xwd
    dumps=()
    while [ "$late" -lt 2 ]; do
        alive || fail "the game ended during play"
        now=$(tenths_since "$clicked")
        xwd -root -silent -out "$out/play-$(printf %03d "$count").xwd"
        dumps+=("$out/play-$(printf %03d "$count").xwd=$now")
        count=$((count + 1))
        [ "$now" -lt 50 ] || late=$((late + 1))
        left=$((50 - $(tenths_since "$clicked")))
        [ "$left" -le 0 ] || sleep "0.$((left < 3 ? left : 3))"
    done
}
keep_play_dumps() {
    for dump in "$out"/play-*.xwd "$out"/jump-*.xwd; do "$python" "$scripts/xwd2png.py" "$dump" "${dump%.xwd}.png"; done
    rm -f "$out"/play-*.xwd "$out"/jump-*.xwd
}
# The jump key pressed every second or so from 1.2 s on (a jump lasts 0.6 s), with dumps of
# the screen 0.25, 0.4 and 0.55 s after each press, so that one shows the rock in the air
# however long the game's frame that takes the press is (up to half a second); then the rock
# steered to the floor's right edge: the outer lanes are holes in nearly every generated row,
# so it falls soon after 5.9 s, in a game shorter than 10 s.
press_keys() {
    local count=0
    rm -f "$out"/jump-*.xwd
    # The rock drops onto the floor in the game's first second.
    while [ "$(tenths_since "$clicked")" -lt 12 ]; do sleep 0.05; done
    while [ "$(tenths_since "$clicked")" -lt "$jumps_until" ]; do
        xdotool keydown space; sleep 0.15; xdotool keyup space; sleep 0.1
        xwd -root -silent -out "$out/jump-$(printf %02d "$count")a.xwd"
        sleep 0.1
        xwd -root -silent -out "$out/jump-$(printf %02d "$count")b.xwd"
        sleep 0.1
        xwd -root -silent -out "$out/jump-$(printf %02d "$count")c.xwd"
        count=$((count + 1))
        sleep 0.15
    done
    xdotool keydown Right
}
verdict=none
for attempt in 1 2 3; do
    click_start
    press_keys &
    jumper=$!
    grab_play
    wait "$jumper" || true
    jumper=""
    verdict="$("$python" "$here/wine_play.py" "$scripts" judge "$jumps_until" "${dumps[@]}" -- "$out"/jump-*.xwd | tee "$out/play.txt" | tail -n 1)"
    head -n -1 "$out/play.txt"
    [ "$verdict" = none ] || break
    xdotool keyup Right
    echo "no game after the click on START (attempt $attempt)"
done
[ "$verdict" != none ] || { keep_play_dumps; shot missed-game; fail "no game after three clicks on START"; }
if [ "${verdict%% *}" = fault ]; then
    keep_play_dumps
    fail "${verdict#fault } (the readings: play-*.png, jump-*.png, play.txt)"
fi
read -r _ seen game_dump <<<"$verdict"
# The game's screenshot is the last reading of the play.
"$python" "$scripts/xwd2png.py" "$game_dump" "$out/game.png"
rm -f "$out"/play-*.xwd "$out"/jump-*.xwd
echo "screenshot $out/game.png"
echo "played $((seen / 10)).$((seen % 10)) s from the click"

# The Windows rule for short games: the rock, steered onto the outer lane, falls soon after 5.9 s
# of the game's time, and a game whose time is below 10 s when the rock falls returns to the
# title page at once, with no results page between (on two readings in a row). The game's clock
# runs no faster than the wall's, so a results page less than 10 s after the click breaks the
# rule for certain.
page_now() { "$python" "$here/wine_play.py" "$scripts" page; }
titles=0 results=0
while [ "$titles" -lt 2 ]; do
    alive || fail "the game ended after the play"
    now=$(tenths_since "$clicked")
    [ "$now" -lt 600 ] || { shot missed-title-after-fall; fail "no title page within 60 s of the click"; }
    case "$(page_now)" in
        title) titles=$((titles + 1)) results=0 ;;
        results) titles=0 results=$((results + 1)) ;;
        *) titles=0 results=0 ;;
    esac
    if [ "$results" -ge 2 ]; then
        shot results-after-short-game
        late=""
        [ "$now" -lt 100 ] || late=" (or the rock fell after 10 s of play: see the screenshot's time)"
        fail "the results page $((now / 10)).$((now % 10)) s after the click: a game that fell before 10 s must return to the title page$late"
    fi
    sleep 0.3
done
xdotool keyup Right
echo "title page $((now / 10)).$((now % 10)) s after the click, without a results page: the short game ended at once"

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
[ ! -f "$config" ] || cp "$config" "$out/config.ini"
echo "exit code $status after $((SECONDS - quit)) s"
[ "$status" -eq 0 ] || fail "exit code $status"
grep -q "Shut Down" "$log" || fail "no \"Shut Down\" in the log"
[ -f "$config" ] || fail "config.ini was not saved"
grep -q $'\\[System\\]\r$' "$config" || fail "config.ini has no [System] section with Windows line ends"
! grep -qv $'\r$' <(tail -c +4 "$config") || fail "config.ini has lines without a carriage return"
if grep -q 'class="error"' "$log"; then
    grep 'class="error"' "$log"
    fail "errors in the log"
fi
echo "Windows game under Wine: 1 passed, 0 failed"
