#!/usr/bin/env bash
# Runs the built game on a private virtual X server and ends it from outside, as a player's desktop
# can: the X server goes away under the running game (killed), or the terminal hangs up (HUP
# straight to the game, as run-game.sh's exec with a display gives it). A lost display must be
# logged, "config.ini" saved and the process ended with a status of its own (-1, not a signal:
# no crash in the static destructors, no core); a hang-up is an orderly quit (exit 0, "Shut
# Down", "config.ini" saved). A desktop session bus that takes connections and never answers
# must not hold the start: the game runs without it, the login token kept for the run. The other
# cases have no session bus (nothing of the desktop's bus or keyring, nor a bus launched for the
# display), and no Wayland display.
# Arguments: the built game program.
set -euo pipefail

program="${1:?usage: game-display-test.sh GAME_PROGRAM}"

scratch="$(mktemp -d)"
server=""
game=""
bus=""
cleanup() {
    if [ -n "$game" ]; then kill -KILL "$game" 2>/dev/null || true; fi
    if [ -n "$bus" ]; then { kill -KILL "$bus"; wait "$bus"; } 2>/dev/null || true; fi
    if [ -n "$server" ]; then kill -KILL "$server" 2>/dev/null || true; fi
    rm -rf "$scratch"
}
trap cleanup EXIT

failures=0
fail() {
    echo "FAILED: $*" >&2
    failures=$((failures + 1))
}
# A case that could not start: it goes no further, and the exit ends what it started.
abort() {
    fail "$@"
    exit 1
}

# Waits up to the given tenths of a second for the command to succeed.
wait_for() {
    local tenths="$1"
    shift
    for ((i = 0; i < tenths; i++)); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}

# A virtual X server of the case's own, reached only with its cookie.
start_server() {
    local folder="$1" cookie
    cookie="$(mcookie)"
    : >"$folder/auth"
    xauth -q -f "$folder/auth" add :0 . "$cookie"
    Xvfb -displayfd 3 -auth "$folder/auth" -nolisten tcp -noreset -screen 0 1024x768x24 3>"$folder/display" </dev/null >"$folder/server.log" 2>&1 &
    server=$!
    if ! wait_for 600 test -s "$folder/display"; then
        cat "$folder/server.log" >&2
        return 1
    fi
    display=":$(head -n 1 "$folder/display")"
    : >"$folder/client-auth"
    xauth -q -f "$folder/client-auth" add "$display" . "$cookie"
}

running_or_ended() {
    grep -q 'Skipped Frame\|class="error"' "$1/game/logfile.html" 2>/dev/null || ! kill -0 "$game" 2>/dev/null
}

# The game folder as the build lays it out, the program started from bin/linux; its main loop
# runs once its first frame was skipped (the first two always are). False at once when the game
# ended or logged the error that ends it (whose message box would hold it) instead.
start_game() {
    local folder="$1"
    mkdir -p "$folder/game/bin/linux"
    cp "$program" "$folder/game/bin/linux/vellunor"
    (
        cd "$folder/game/bin/linux"
        ulimit -c 0
        unset WAYLAND_DISPLAY
        local address="unix:path=$scratch/no-bus"
        if [ -n "$bus" ]; then address="unix:path=$scratch/bus"; fi
        DBUS_SESSION_BUS_ADDRESS="$address" DISPLAY="$display" XAUTHORITY="$folder/client-auth" ALSOFT_DRIVERS=null exec ./vellunor
    ) >"$folder/output.txt" 2>&1 &
    game=$!
    wait_for 1200 running_or_ended "$folder"
    grep -q "Skipped Frame" "$folder/game/logfile.html" 2>/dev/null
}

# Waits up to a minute for the game to end and sets status to its exit status, or to "none" when
# it did not end: a game that hangs is no game that ended with -1. It is killed then, so that it
# cannot go on writing its files during the checks or the next case.
wait_game() {
    status=none
    if wait_for 600 eval '! kill -0 "$game" 2>/dev/null'; then
        set +e
        wait "$game"
        status=$?
        set -e
    else
        kill -KILL "$game" 2>/dev/null || true
        wait "$game" 2>/dev/null || true
    fi
    game=""
}

run_case() {
    local name="$1" folder="$scratch/$2"
    mkdir -p "$folder"
    start_server "$folder" || abort "$name: the virtual X server did not start"
    if ! start_game "$folder"; then
        cat "$folder/output.txt" >&2
        abort "$name: the game did not start"
    fi

    case "$2" in
        lost)
            kill -KILL "$server"
            wait_game
            [ "$status" = 255 ] || fail "$name: exit status $status, not 255 (-1)"
            grep -q "<span class=\"error\">Connection to the display" "$folder/game/logfile.html" || fail "$name: the lost display was not logged"
            ;;
        silent-bus)
            grep -q "Session bus .* did not answer" "$folder/game/logfile.html" || fail "$name: the silent bus was not logged"
            grep -q "kept for this run only" "$folder/game/logfile.html" || fail "$name: the login token was not kept for the run"
            ;&
        hangup)
            kill -HUP "$game"
            wait_game
            [ "$status" = 0 ] || fail "$name: exit status $status, not 0"
            grep -q "Shut Down" "$folder/game/logfile.html" || fail "$name: no \"Shut Down\" in the log"
            kill -TERM "$server"
            ;;
    esac
    wait "$server" 2>/dev/null || true
    server=""
    # Saved at the end: the run wrote back the window's settings.
    grep -qF "[System]" "$folder/game/config.ini" 2>/dev/null || fail "$name: \"config.ini\" was not saved"
    if [ "$failures" -ne 0 ]; then
        tail -n 5 "$folder/game/logfile.html" >&2 || true
        cat "$folder/output.txt" >&2
    fi
}

run_case "X server killed under the game" lost
run_case "hang-up" hangup

# A session bus that accepts every connection and never says a word; the file "bus.ready" appears
# once it listens (the socket file comes before that).
python3 -c '
import os, socket, sys
server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
server.bind(sys.argv[1])
server.listen(16)
open(sys.argv[2] + ".part", "w").close()
os.rename(sys.argv[2] + ".part", sys.argv[2])
held = []
while True:
    held.append(server.accept()[0])
' "$scratch/bus" "$scratch/bus.ready" &
bus=$!
wait_for 600 test -e "$scratch/bus.ready" || abort "the silent bus did not start"
run_case "silent session bus" silent-bus

if [ "$failures" -ne 0 ]; then exit 1; fi
echo "A lost display is logged, saved and ended with -1; a hang-up quits the game in order; a silent session bus does not hold the start"
