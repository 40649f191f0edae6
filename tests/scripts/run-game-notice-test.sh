#!/usr/bin/env bash
# What run-game.sh says when it starts the game: on a virtual X server of its own, one line that
# names the game's display, says that Ctrl+C quits, and gives a screenshot command that reaches
# that server; with a display of the desktop, nothing. A stand-in game records the display it was
# given and waits until the test lets it go.
# Arguments: the launch script.
set -euo pipefail

launcher="${1:?usage: run-game-notice-test.sh RUN_GAME_SCRIPT}"

scratch="$(mktemp -d)"
job=""
cleanup() {
    if [ -n "$job" ] && kill -0 "$job" 2>/dev/null; then kill -KILL -- "-$job" 2>/dev/null || true; fi
    rm -rf "$scratch"
}
trap cleanup EXIT

failures=0
fail() {
    echo "FAILED: $*" >&2
    failures=$((failures + 1))
}

# The game folder as the build lays it out, with the stand-in in bin/linux.
make_game() {
    local game="$scratch/$1/game"
    mkdir -p "$game/bin/linux" "$scratch/$1/tmp"
    cat >"$game/bin/linux/vellunor" <<'EOF'
#!/bin/sh
echo "$DISPLAY" >../../display.txt
for _ in $(seq 1 600); do
    [ -e ../../go ] && exit 0
    sleep 0.1
done
exit 1
EOF
    chmod +x "$game/bin/linux/vellunor"
    echo "$game"
}

# Starts the launcher in a process group of its own with the given environment; its temporary
# files go below the case's folder.
start_job() {
    local game="$1"
    shift
    env "$@" TMPDIR="$(dirname "$game")/tmp" setsid bash "$launcher" "$game/bin/linux" >"$(dirname "$game")/output.txt" 2>&1 &
    job=$!
}

# Waits up to a minute for the job to end and sets status to its exit status (255: it did not).
wait_job() {
    status=255
    for _ in $(seq 1 600); do
        if ! kill -0 "$job" 2>/dev/null; then
            set +e
            wait "$job"
            status=$?
            set -e
            job=""
            return
        fi
        sleep 0.1
    done
}

# A display of the desktop: the game gets it, and the launcher says nothing.
for environment in "DISPLAY=:97 WAYLAND_DISPLAY=" "WAYLAND_DISPLAY=wayland-97 DISPLAY="; do
    game="$(make_game "desktop-${environment%%=*}")"
    touch "$game/go"
    # shellcheck disable=SC2086
    start_job "$game" $environment
    wait_job
    [ "$status" = 0 ] || fail "$environment: exit status $status"
    [ -s "$game/display.txt" ] || fail "$environment: the game did not run"
    [ ! -s "$(dirname "$game")/output.txt" ] || fail "$environment: the launcher said: $(cat "$(dirname "$game")/output.txt")"
done

# No display: once the game runs, the line is there.
name="virtual X server"
game="$(make_game virtual)"
start_job "$game" -u DISPLAY -u WAYLAND_DISPLAY
for _ in $(seq 1 600); do
    [ -s "$game/display.txt" ] && break
    kill -0 "$job" 2>/dev/null || break
    sleep 0.1
done
output="$(cat "$(dirname "$game")/output.txt")"
display="$(cat "$game/display.txt" 2>/dev/null || true)"
if [ -z "$display" ]; then
    fail "$name: the game did not run: $output"
else
    if [ -z "$output" ] || [ "$(wc -l <<<"$output")" != 1 ]; then fail "$name: not one line: $output"; fi
    grep -qF "Ctrl+C" <<<"$output" || fail "$name: Ctrl+C is not named: $output"
    command="$(grep -oE 'DISPLAY=[^ ]+ XAUTHORITY=[^ ]+ xdotool key Print' <<<"$output" || true)"
    if [ -z "$command" ]; then
        fail "$name: no screenshot command: $output"
    else
        [ "${command%% *}" = "DISPLAY=$display" ] || fail "$name: the command names ${command%% *}, the game has $display"
        # shellcheck disable=SC2086
        env -u XAUTHORITY $command || fail "$name: the screenshot command did not reach the server"
    fi
fi
touch "$game/go"
wait_job
[ "$status" = 0 ] || fail "$name: exit status $status"

if [ "$failures" -ne 0 ]; then exit 1; fi
echo "run-game.sh names its virtual display and a screenshot command, and says nothing on a desktop's"
