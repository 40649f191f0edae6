#!/usr/bin/env bash
# Plays the real game on a virtual X server with real X input: the intro, the title page,
# START GAME, a game until the rock falls out, the results page, RETURN, EXIT and the exit
# question. Takes a screenshot of each page and checks the exit code and the log.
# Usage: menu_e2e.sh <game folder> <output folder>
# Run by hand for now (TODO(17): its fixed waits still miss pages on a loaded machine, so it is
# not among the CTest runs yet).
set -euo pipefail

game="$(cd "$1" && pwd)"
out="$2"
mkdir -p "$out"
rm -f "$out"/*.xwd

for tool in Xvfb xdotool xwd; do
    command -v "$tool" >/dev/null || { echo "missing $tool (scripts/install-deps.sh test)"; exit 1; }
done

# A free display number.
display=99
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
export DISPLAY=":$display"
Xvfb "$DISPLAY" -screen 0 1024x768x24 -noreset >"$out/xvfb.log" 2>&1 &
xvfb=$!
game_pid=""
cleanup() {
    [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null || true
    kill "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT
for _ in $(seq 50); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done

export ALSOFT_DRIVERS=null
log="$game/logfile.html"
rm -f "$log"
cd "$game/bin/linux"
./vellunor >"$out/stdout.log" 2>&1 &
game_pid=$!

shot() { xwd -root -silent -out "$out/$1.xwd"; echo "screenshot $out/$1.xwd"; }
# The window fills the 1024x768 screen: a = 1.333, the right box is 0.5033 wide, so the right
# box's buttons sit at x 808, the upper at y 455 and the lower at y 555; the question's OK
# at (358, 445).
# The button is held a moment: a press and release within one frame is no click for the game.
click() { xdotool mousemove "$1" "$2"; sleep 0.3; xdotool mousedown 1; sleep 0.15; xdotool mouseup 1; sleep 0.3; }
alive() { kill -0 "$game_pid" 2>/dev/null || { echo "the game ended early"; exit 1; }; }

# The intro starts with the first frame, once the start-up has loaded everything.
for _ in $(seq 600); do grep -q "Application Run" "$log" 2>/dev/null && break; alive; sleep 0.1; done
sleep 1.5; alive; shot 1-intro
click 512 700; sleep 2; alive; shot 2-title
click 808 455; sleep 2; alive; shot 3-game
# Without steering the rock rolls into the first holes and falls out; how soon depends on the
# stage, so the wait is generous.
sleep 20; alive; shot 4-results
click 808 555; sleep 2; alive; shot 5-title-again
click 808 555; sleep 1; alive; shot 6-exit-question
click 358 445

# A loaded machine may drop a click into a frame where a page is still fading in: the RETURN,
# EXIT and OK clicks are repeated (each lands on nothing where it is not needed) until the game
# has quit.
status=0
for _ in $(seq 6); do
    for _ in $(seq 30); do kill -0 "$game_pid" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$game_pid" 2>/dev/null || break
    click 808 555; sleep 1.5
    kill -0 "$game_pid" 2>/dev/null || break
    click 358 445
done
for _ in $(seq 100); do kill -0 "$game_pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$game_pid" 2>/dev/null; then echo "the game did not quit"; exit 1; fi
wait "$game_pid" || status=$?
game_pid=""
echo "exit code $status"
[ "$status" -eq 0 ] || exit 1
cp "$log" "$out/logfile.html"
if grep -q 'class="error"' "$log"; then
    echo "errors in the log:"
    grep 'class="error"' "$log"
    exit 1
fi
echo "menu end-to-end run passed"
