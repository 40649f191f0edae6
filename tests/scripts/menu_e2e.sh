#!/usr/bin/env bash
# Plays the real game on a virtual X server with real X input: the intro, the title page,
# START GAME, a game until the rock falls out, the results page, RETURN, EXIT and the exit
# question. Takes a screenshot of each page and checks the exit code and the log.
# Usage: menu_e2e.sh <game folder> <output folder>
#
# Every step waits for its page by looking at the screen (pixels of the right box's buttons),
# not for a fixed time, and clicks again only while the page it left is still shown, so a
# slow machine only makes the run longer. A page that never comes fails the run at the end of
# a generous wait; when the game's clock stood still meanwhile (frames too long on a busy
# machine), the run ends as skipped (exit code 77) instead.
set -euo pipefail

game="$(cd "$1" && pwd)"
out="$2"
mkdir -p "$out"
out="$(cd "$out" && pwd)"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
rm -f "$out"/*.xwd

for tool in Xvfb xdotool xwd od; do
    command -v "$tool" >/dev/null || { echo "missing $tool (scripts/install-deps.sh test)"; exit 1; }
done

# A free display number.
display=99
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
export DISPLAY=":$display"
# A small screen keeps the software renderer's frames short on a busy machine: frames longer
# than a quarter second are skipped by the game's clock, and its fades and the rock stop.
width=400 height=300
Xvfb "$DISPLAY" -screen 0 "${width}x${height}x24" -noreset >"$out/xvfb.log" 2>&1 &
xvfb=$!
game_pid=""
cleanup() {
    if [ -n "$game_pid" ]; then kill "$game_pid" 2>/dev/null || true; fi
    kill "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT
for _ in $(seq 100); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done

export ALSOFT_DRIVERS=null
# The software renderer draws in the game's own thread: its worker threads, each waiting for the
# slowest, make frames of seconds when every core is busy.
export LP_NUM_THREADS=0
log="$game/logfile.html"
rm -f "$log"
cd "$game/bin/linux"
./vellunor >"$out/stdout.log" 2>&1 &
game_pid=$!

alive() { kill -0 "$game_pid" 2>/dev/null; }
fail() {
    echo "$*"
    [ -f "$log" ] && cp "$log" "$out/logfile.html"
    exit 1
}

# The window fills the screen; the menu places in units of its height h from the middle or the
# edges. The right box's buttons end 0.06 h left of the right edge, the upper one 0.092 h and
# the lower one 0.222 h below the middle; 0.09 h from the edge is right of their captions. The
# exit question's OK sits 0.2 h left of and 0.08 h below the middle; a click low in the middle
# hits nothing of the title page.
at() { awk -v w="$width" -v h="$height" "BEGIN { printf \"%d\", $1 }"; }
UPPER_X=$(at "w - 0.09 * h") UPPER_Y=$(at "h / 2 + 0.092 * h")
LOWER_X=$UPPER_X LOWER_Y=$(at "h / 2 + 0.222 * h")
OK_X=$(at "w / 2 - 0.2 * h") OK_Y=$(at "h / 2 + 0.08 * h")
SKIP_X=$(at "w / 2") SKIP_Y=$(at "h * 0.91")

screen="$out/screen.xwd"
# shellcheck source=tests/scripts/screen_pixels.sh
source "$here/screen_pixels.sh"

# The pages, as the screen shows them once their fades are over.
title_page() { is_blue "$(pixel $UPPER_X $UPPER_Y)" && is_red "$(pixel $LOWER_X $LOWER_Y)"; }
results_page() { is_purple "$(pixel $LOWER_X $LOWER_Y)"; }
question_page() { is_dim_blue "$(pixel $UPPER_X $UPPER_Y)" && ! is_red "$(pixel $LOWER_X $LOWER_Y)"; }
not_title_page() { ! title_page; }
not_results_page() { ! results_page; }

# Waits until the page test holds on two readings in a row (a fade may pass the test for one
# frame); every retry seconds it runs the action again. Fails after the limit.
wait_for() {
    local name="$1" test="$2" limit="$3" retry="${4:-0}" action="${5:-}"
    local start=$SECONDS last=$SECONDS hits=0 skipped
    skipped=$(skipped_frames)
    while [ $((SECONDS - start)) -lt "$limit" ]; do
        alive || fail "the game ended early, waiting for $name"
        grab
        if "$test"; then
            hits=$((hits + 1))
            [ "$hits" -ge 2 ] && { echo "$name after $((SECONDS - start)) s"; return 0; }
        else
            hits=0
            if [ -n "$action" ] && [ "$retry" -gt 0 ] && [ $((SECONDS - last)) -ge "$retry" ]; then
                echo "again: $action"
                [ "$action" = steer ] || longer
                $action
                last=$SECONDS
            fi
        fi
        sleep 0.3
    done
    cp "$screen" "$out/missed-$name.xwd"
    # Frames of a quarter second or more are skipped by the game's clock: fades and the rock
    # stand still, so a machine that busy cannot show whether the page would have come.
    if [ $(($(skipped_frames) - skipped)) -ge 100 ]; then
        echo "no $name within $limit s, but the game skipped $(($(skipped_frames) - skipped)) frames meanwhile: the machine is too busy to judge"
        [ -f "$log" ] && cp "$log" "$out/logfile.html"
        exit 77
    fi
    fail "no $name within $limit s (screen in $out/missed-$name.xwd)"
}
skipped_frames() { grep -c "Skipped Frame" "$log" 2>/dev/null || true; }
shot() { xwd -root -silent -out "$out/$1.xwd"; echo "screenshot $out/$1.xwd"; }

# The mouse rests on the point for a while before the button goes down and stays down a
# while: the game sees a press only in a frame after the one that found the focus, and a
# press and release within one frame is no click.
# Each repeated click rests and holds twice as long as the one before (up to 4 s), for frames
# that a busy machine makes long.
hold=0.5
click() { xdotool mousemove "$1" "$2"; sleep "$hold"; xdotool mousedown 1; sleep "$hold"; xdotool mouseup 1; sleep 0.2; }
longer() { hold=$(awk -v h="$hold" 'BEGIN { h *= 2; if (h > 4) h = 4; print h }'); }
skip_intro() { click "$SKIP_X" "$SKIP_Y"; }
click_upper() { click "$UPPER_X" "$UPPER_Y"; }
click_lower() { click "$LOWER_X" "$LOWER_Y"; }
click_ok() { click "$OK_X" "$OK_Y"; }

# The intro starts with the first frame, once the start-up has loaded everything.
start=$SECONDS
until grep -q "Application Run" "$log" 2>/dev/null; do
    alive || fail "the game ended during its start"
    [ $((SECONDS - start)) -lt 300 ] || fail "the game did not start within 300 s"
    sleep 0.2
done
sleep 1; shot 1-intro

# A click skips the intro; it is repeated while the title does not show.
skip_intro
wait_for title title_page 180 8 skip_intro
shot 2-title

# START GAME; clicked again only while the title stays.
click_upper
wait_for game not_title_page 120 10 click_upper
sleep 2; shot 3-game

# The rock is steered from side to side, across the lanes, until it rolls into a hole and
# falls out; how soon depends on the stage and on the machine's speed.
side=Left
steer() {
    xdotool keydown "$side"; sleep 1.5; xdotool keyup "$side"
    if [ "$side" = Left ]; then side=Right; else side=Left; fi
}
wait_for results results_page 300 2 steer
shot 4-results

# RETURN, again only while the results stay; then EXIT, again only while the title stays.
click_lower
wait_for title-again title_page 120 10 click_lower
shot 5-title-again
click_lower
wait_for exit-question question_page 120 10 click_lower
shot 6-exit-question

# OK on the question ends the program; clicked again while it still runs.
click_ok
start=$SECONDS last=$SECONDS
while alive; do
    [ $((SECONDS - start)) -lt 120 ] || fail "the game did not quit within 120 s"
    if [ $((SECONDS - last)) -ge 10 ]; then
        grab
        if question_page; then echo "again: click_ok"; longer; click_ok; fi
        last=$SECONDS
    fi
    sleep 0.2
done
status=0
wait "$game_pid" || status=$?
game_pid=""
rm -f "$screen"
echo "exit code $status"
cp "$log" "$out/logfile.html"
[ "$status" -eq 0 ] || exit 1
if grep -q 'class="error"' "$log"; then
    echo "errors in the log:"
    grep 'class="error"' "$log"
    exit 1
fi
echo "menu end-to-end run passed"
