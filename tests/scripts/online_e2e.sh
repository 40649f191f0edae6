#!/usr/bin/env bash
# Plays the real game online on a virtual X server with real X input, against the stateful test
# service (gj_test_service) on 127.0.0.1: the intro, the options page, the login dialog (name
# and token typed), a game played to a result of more than 10 s, its submission, the points and
# time tables, the logout and the exit. Saves a PNG screenshot of each online page in the output
# folder and checks the exit code, the log, that no file of the run holds the token, and that
# the service's final state holds exactly the two scores of the result.
# Usage: online_e2e.sh <built game folder> <gj_test_service program> <output folder>
# Run by hand, not by the suite (see tests/scripts/CMakeLists.txt).
# Signals: trap the TERM of a timeout too, so the service, the game and the X server end.
set -euo pipefail

built="$(cd "${1:?usage: online_e2e.sh GAME_FOLDER TEST_SERVICE OUTPUT_FOLDER}" && pwd)"
service_program="${2:?usage: online_e2e.sh GAME_FOLDER TEST_SERVICE OUTPUT_FOLDER}"
out="${3:?usage: online_e2e.sh GAME_FOLDER TEST_SERVICE OUTPUT_FOLDER}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
mkdir -p "$out"
out="$(cd "$out" && pwd)"
rm -f "$out"/*.png "$out"/*.xwd

for tool in Xvfb xdotool xwd python3; do
    command -v "$tool" >/dev/null || { echo "missing $tool (scripts/install-deps.sh test)"; exit 1; }
done

USER_NAME="e2e-player"
USER_TOKEN="e2e-token-7f41c2"

# The run's own folders: the game folder (program copied, data linked) with its settings, log
# and caches, a home folder, and no session bus, so the token store keeps the token in memory
# and nothing reaches the user's own keyring.
scratch="$(mktemp -d)"
game="$scratch/game"
mkdir -p "$game/bin/linux" "$scratch/home"
cp "$built/bin/linux/vellunor" "$game/bin/linux/vellunor"
# Each data folder linked on its own: the client's cache file goes to the scratch data folder,
# never into the built game's.
mkdir -p "$game/data"
for entry in "$built/data"/*; do ln -s "$entry" "$game/data/"; done
export HOME="$scratch/home"
export DBUS_SESSION_BUS_ADDRESS="unix:path=$scratch/no-bus"
unset WAYLAND_DISPLAY
export ALSOFT_DRIVERS=null

key="$(head -c 16 /dev/urandom | od -An -tx1 | tr -d ' \n')"
state="$scratch/service-state.txt"
"$service_program" --key "$key" --user "$USER_NAME" --token "$USER_TOKEN" --root-file "$scratch/service-root" --state "$state" \
    >"$out/service.log" 2>&1 &
service=$!
xvfb=""
game_pid=""
cleanup() {
    # What a failed run leaves for a look: the game's log and settings and the service's state.
    for file in "$game/logfile.html" "$game/config.ini" "$game/gjapi_log.txt" "$state"; do
        [ -f "$file" ] && [ ! -e "$out/$(basename "$file")" ] && cp "$file" "$out/" 2>/dev/null
    done
    [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null || true
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
    [ -n "$service" ] && kill "$service" 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 143' TERM INT
for _ in $(seq 100); do [ -s "$scratch/service-root" ] && break; sleep 0.05; done
[ -s "$scratch/service-root" ] || { cat "$out/service.log"; echo "the test service did not start"; exit 1; }
export VELLUNOR_TEST_SERVICE_ROOT="$(cat "$scratch/service-root")"
export VELLUNOR_TEST_SERVICE_KEY="$key"

# A free display number.
display=99
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
export DISPLAY=":$display"
Xvfb "$DISPLAY" -screen 0 1024x768x24 -noreset >"$out/xvfb.log" 2>&1 &
xvfb=$!
for _ in $(seq 50); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done

log="$game/logfile.html"
(cd "$game/bin/linux" && exec ./vellunor) >"$out/stdout.log" 2>&1 &
game_pid=$!

fail() { echo "FAILED: $*"; exit 1; }
alive() { kill -0 "$game_pid" 2>/dev/null || fail "the game ended early"; }
shot() {
    xwd -root -silent -out "$scratch/shot.xwd"
    python3 "$here/xwd2png.py" "$scratch/shot.xwd" "$out/$1.png"
    echo "screenshot $out/$1.png"
}
# The button is held a moment: a press and release within one frame is no click for the game.
click() { xdotool mousemove "$1" "$2"; sleep 0.3; xdotool mousedown 1; sleep 0.15; xdotool mouseup 1; sleep 0.3; }
# The game takes one typed character per frame and sees a key only when it is down across a
# frame, and a loaded machine may draw only a few frames a second: keys are held and come slowly.
press() { xdotool keydown "$1"; sleep 0.3; xdotool keyup "$1"; sleep 0.4; }
type_text() {
    local text="$1" i
    for ((i = 0; i < ${#text}; i++)); do
        xdotool type "${text:i:1}"
        sleep 0.4
    done
}
screen="$scratch/screen.xwd"
# shellcheck source=tests/scripts/screen_pixels.sh
source "$here/screen_pixels.sh"
# The results page: RETURN's purple right of its caption (0.09 h from the right edge, 0.222 h
# below the middle).
results_page() { grab && is_purple "$(pixel 955 554)"; }

# How often the service answered a path (0 before the first).
answered() { sed -n "s|^answered\t$1\t||p" "$state" 2>/dev/null | head -n 1 | grep . || echo 0; }
# Waits until the service has answered the path more than the given number of times.
wait_answered() {
    local path="$1" before="$2" seconds="$3"
    for _ in $(seq $((seconds * 10))); do
        [ "$(answered "$path")" -gt "$before" ] && return 0
        alive
        sleep 0.1
    done
    return 1
}

# The window fills the 1024x768 screen (a = 1.333; one unit is 768 pixels from the centre):
# the right box's buttons at x 808 (upper y 455, lower y 555), the side buttons at x 61 (SCORE
# y 200, TIME y 292, TROPHY y 476, CONFIG y 568), the options log-in button at (512, 554), the exit
# question's OK at (358, 445).

# The intro starts with the first frame, once the start-up has loaded everything; the automatic
# login finds no credentials and no saved token, so the tables are fetched without a user.
for _ in $(seq 600); do grep -q "Application Run" "$log" 2>/dev/null && break; alive; sleep 0.1; done
wait_answered /scores/tables/ 0 30 || fail "the tables were not fetched at the start"
sleep 1.5; alive
click 512 700; sleep 1.5; alive; shot 01-title-points-table

# The options page and the login dialog; the user-name box takes the input at once.
click 61 568; sleep 0.8; alive; shot 02-options-logged-out
click 512 554; sleep 0.8; alive; shot 03-login-dialog
type_text "$USER_NAME"
press Tab
type_text "$USER_TOKEN"
shot 04-login-typed
press Return
wait_answered /sessions/open/ 0 20 || fail "the login did not go through"
wait_answered /trophies/ 0 20 || fail "the trophies were not fetched after the login"
sleep 1.5; alive; shot 05-options-logged-in
grep -q "^Name = $USER_NAME" "$game/config.ini" 2>/dev/null || echo "note: config.ini does not hold the user name yet"

click 61 200; sleep 0.8; alive; shot 06-points-table-before
click 61 476; sleep 0.8; alive; shot 07-trophies

# A game: the rock jumps five times a second, which carries it over many holes (it plays blind,
# so most games end within 10 s: up to twelve are played). The bot jumps until the results page shows or 90 s have passed; after that the
# rock rolls on until it falls. A logged-in result of more than 10 s goes out at game over; a
# game that ends sooner submits nothing: it is returned from and played again.
submitted=0
for attempt in $(seq 12); do
    adds="$(answered /scores/add/)"
    click 808 455; sleep 1; alive
    started=$(date +%s)
    presses=0
    while [ $(( $(date +%s) - started )) -lt 90 ]; do
        alive
        xdotool keydown space; sleep 0.12; xdotool keyup space; sleep 0.08
        presses=$((presses + 1))
        if [ ! -e "$out/08-game.png" ] && [ $(( $(date +%s) - started )) -ge 5 ]; then shot 08-game; fi
        # About once a second: the fall ends the game.
        if [ $((presses % 5)) -eq 0 ] && results_page; then break; fi
    done
    for _ in $(seq 60); do results_page && break; alive; sleep 1; done
    echo "$(date +%T) game $attempt over after $(( $(date +%s) - started )) s"
    if wait_answered /scores/add/ "$adds" 20; then
        submitted=1
        break
    fi
    echo "game $attempt ended without a submission (shorter than 10 s): playing again"
    click 808 555; sleep 2; alive
done
[ "$submitted" -eq 1 ] || fail "no game reached a submission"
# Both tables' submissions, then the tables fetched again with the new entries.
wait_answered /scores/add/ "$((adds + 1))" 20 || fail "only one table's score was submitted"
sleep 2; alive; shot 09-results-submitted-points-table
# SUBMIT once more: the result is submitted already, nothing may go out again.
click 808 455; sleep 1.5; alive
click 61 292; sleep 1; alive; shot 10-results-time-table

# Back to the title page, the logout on the options page, the exit.
click 808 555; sleep 2; alive
click 61 568; sleep 0.8
click 512 554
wait_answered /sessions/close/ 0 20 || fail "the logout did not close the session"
sleep 1; alive; shot 11-options-logged-out-again

click 808 555; sleep 1; alive; shot 12-exit-question
click 358 445
status=0
for _ in $(seq 6); do
    for _ in $(seq 30); do kill -0 "$game_pid" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$game_pid" 2>/dev/null || break
    click 808 555; sleep 1.5
    kill -0 "$game_pid" 2>/dev/null || break
    click 358 445
done
for _ in $(seq 100); do kill -0 "$game_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$game_pid" 2>/dev/null && fail "the game did not quit"
wait "$game_pid" || status=$?
game_pid=""
echo "exit code $status"
[ "$status" -eq 0 ] || fail "the game ended with $status"

kill -TERM "$service"
wait "$service" || fail "the test service did not end cleanly"
service=""
cp "$state" "$out/service-state.txt"
cp "$log" "$out/logfile.html"
[ -f "$game/config.ini" ] && cp "$game/config.ini" "$out/config.ini"
[ -f "$game/gjapi_log.txt" ] && cp "$game/gjapi_log.txt" "$out/gjapi_log.txt"

if grep -q 'class="error"' "$log"; then
    grep 'class="error"' "$log"
    fail "errors in the log"
fi
# The token is typed, sent and kept in memory only: no file of the run may hold it.
if grep -r -a -l -D skip -F "$USER_TOKEN" "$scratch" >/dev/null 2>&1; then
    fail "the token is in a file: $(grep -r -a -l -D skip -F "$USER_TOKEN" "$scratch" | tr '\n' ' ')"
fi

grep -q "^final	yes$" "$state" || fail "the service wrote no final state"
grep -q "^bad_signatures	0$" "$state" || fail "requests with a bad signature: $(grep bad_signatures "$state")"
scores="$(grep "^score	" "$state" || true)"
echo "scores stored by the service:"
echo "$scores"
[ "$(echo "$scores" | grep -c .)" -eq 2 ] || fail "the service holds $(echo "$scores" | grep -c .) scores, not two"
points="$(echo "$scores" | grep "^score	19508	" || true)"
time_entry="$(echo "$scores" | grep "^score	19695	" || true)"
[ -n "$points" ] && [ -n "$time_entry" ] || fail "not one score per table"
IFS=$'\t' read -r _ _ points_sort points_text points_user _ <<<"$points"
IFS=$'\t' read -r _ _ time_sort time_text time_user _ <<<"$time_entry"
[ "$points_text" = "$points_sort Points" ] || fail "points entry '$points_text' does not match its sort $points_sort"
[ "$time_text" = "$((time_sort / 100)).$(((time_sort % 100) / 10)) Seconds" ] || fail "time entry '$time_text' does not match its sort $time_sort"
[ "$time_sort" -ge 1000 ] || fail "a time below 10 s was submitted"
[ "$points_user" = "user:$USER_NAME" ] && [ "$time_user" = "user:$USER_NAME" ] || fail "the scores are not the user's"
echo "online end-to-end run passed; screenshots in $out"
