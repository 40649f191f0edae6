#!/usr/bin/env bash
# Stops the game started by run-game.sh without a display, as Ctrl+C, a TERM and the hang-up of a
# closed terminal (HUP) do: the signal goes to the job's whole process group. The game must shut
# down as on any quit (exit 0, "Shut Down" in its log, "config.ini" saved), and its virtual X
# server must end after it. A signal that comes while the server is still starting ends the start
# the same way. On its own server the launcher says, in one line, that Ctrl+C quits and how to
# take a screenshot; with a desktop's display it says nothing.
# Arguments: the launch script and the built game program.
set -euo pipefail

launcher="${1:?usage: run-game-test.sh RUN_GAME_SCRIPT GAME_PROGRAM}"
program="${2:?usage: run-game-test.sh RUN_GAME_SCRIPT GAME_PROGRAM}"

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

# The game folder as the build lays it out: the program in bin/linux, data and saves two above.
make_game() {
    local game="$scratch/$1/game"
    mkdir -p "$game/bin/linux" "$scratch/$1/tmp"
    cp "$program" "$game/bin/linux/vellunor"
    echo "$game"
}

# Starts the launcher as a terminal starts a job: a process group of its own (the job), signals
# at their defaults, no display and no sound output chosen but those the further arguments may
# set (this machine has no sound device: the launcher chooses OpenAL Soft's null output). Its
# temporary files go below the case's folder.
start_job() {
    local game="$1"
    shift
    env -u DISPLAY -u WAYLAND_DISPLAY -u ALSOFT_DRIVERS TMPDIR="$(dirname "$game")/tmp" "$@" \
        setsid env --default-signal=INT,TERM,HUP bash "$launcher" "$game/bin/linux" \
        >"$(dirname "$game")/output.txt" 2>&1 &
    job=$!
}

# Starts the job and waits up to a minute for the game's main loop (the line before it in the log
# tells); false, with a failure, when it did not come.
start_running() {
    local game="$1" name="$2"
    start_job "$game"
    for _ in $(seq 1 600); do
        grep -q "Logging level reduced" "$game/logfile.html" 2>/dev/null && return 0
        kill -0 "$job" 2>/dev/null || break
        sleep 0.1
    done
    fail "$name: the game did not start"
    cat "$(dirname "$game")/output.txt" >&2
    return 1
}

# The job ended as on any quit of the game: exit 0, the shut-down in the log, nothing left.
expect_orderly_end() {
    local game="$1" name="$2"
    wait_job
    if [ "$status" != 0 ]; then
        fail "$name: exit status $status, not 0"
        cat "$(dirname "$game")/output.txt" >&2
    fi
    grep -q "Shut Down" "$game/logfile.html" || fail "$name: no \"Shut Down\" in the log"
    expect_nothing_left "$(dirname "$game")" "$name"
    job=""
}

# Waits up to a minute for the job to end and sets status to its exit status ("none": it did not;
# a job that hangs is no job that ended with -1).
wait_job() {
    status=none
    for _ in $(seq 1 600); do
        if ! kill -0 "$job" 2>/dev/null; then
            set +e
            wait "$job"
            status=$?
            set -e
            return
        fi
        sleep 0.1
    done
    kill -KILL -- "-$job" 2>/dev/null || true
    wait "$job" 2>/dev/null || true
}

# Nothing of the run may stay: no process that uses its temporary files (the X server's auth
# file lives there), no temporary files, and no X server lock of a display it had.
expect_nothing_left() {
    local case_folder="$1"
    sleep 0.2
    if ps -eo args= | grep -F -- "$case_folder/tmp" | grep -v grep >/dev/null; then fail "$2: a process of the run is still there"; fi
    if [ -n "$(ls -A "$case_folder/tmp")" ]; then fail "$2: temporary files were left"; fi
}

# The launcher's line on its own server names Ctrl+C and a screenshot command (and where its tool
# comes from), which must reach the game's server: its print-screen key writes a screenshot.
expect_notice() {
    local game="$1" name="$2" output command
    output="$(cat "$(dirname "$game")/output.txt")"
    [ "$(grep -c "Ctrl+C" <<<"$output")" = 1 ] || fail "$name: not one line that names Ctrl+C: $output"
    # The game's own start installs no xdotool: the line says how to get it.
    grep -q "apt-get install xdotool" <<<"$output" || fail "$name: the line does not say how to get xdotool: $output"
    command="$(grep -oE 'DISPLAY=:[0-9]+ XAUTHORITY=[^ ]+ xdotool key Print' <<<"$output" || true)"
    if [ -z "$command" ]; then
        fail "$name: no screenshot command: $output"
        return
    fi
    # shellcheck disable=SC2086
    if ! env -u XAUTHORITY $command; then
        fail "$name: the screenshot command did not reach the server"
        return
    fi
    for _ in $(seq 1 300); do
        [ -n "$(ls -A "$game/screenshots" 2>/dev/null)" ] && return
        sleep 0.1
    done
    fail "$name: no screenshot after the screenshot command"
}

# A desktop's display: the launcher hands it to the game (a stand-in that records it) and says
# nothing.
for environment in DISPLAY=:97 WAYLAND_DISPLAY=wayland-97; do
    name="$environment"
    game="$(make_game "desktop-${environment%%=*}")"
    # shellcheck disable=SC2016
    printf '#!/bin/sh\necho "$DISPLAY$WAYLAND_DISPLAY" >../../display.txt\n' >"$game/bin/linux/vellunor"
    start_job "$game" "$environment"
    wait_job
    [ "$status" = 0 ] || fail "$name: exit status $status"
    [ "$(cat "$game/display.txt" 2>/dev/null)" = "${environment#*=}" ] || fail "$name: the game was not given the display"
    [ ! -s "$(dirname "$game")/output.txt" ] || fail "$name: the launcher said: $(cat "$(dirname "$game")/output.txt")"
    job=""
done

for signal in INT TERM HUP; do
    name="$signal while the game runs"
    game="$(make_game "$signal")"
    start_running "$game" "$name" || continue
    expect_notice "$game" "$name"

    kill -s "$signal" -- "-$job"
    expect_orderly_end "$game" "$name"
    [ -s "$game/config.ini" ] || fail "$name: \"config.ini\" was not saved"
done

# A second Ctrl+C or TERM soon after the first comes during the shut-down: it changes nothing,
# the game still saves and ends as on any quit.
for pair in "INT 0" "TERM 0.025" "INT 0.05" "TERM 0.075" "INT 0.1"; do
    read -r signal spacing <<<"$pair"
    name="two ${signal}s ${spacing} s apart"
    game="$(make_game "twice-$signal-$spacing")"
    start_running "$game" "$name" || continue
    kill -s "$signal" -- "-$job"
    sleep "$spacing"
    kill -s "$signal" -- "-$job" 2>/dev/null || true
    expect_orderly_end "$game" "$name"
    grep -qF "[System]" "$game/config.ini" 2>/dev/null || fail "$name: \"config.ini\" was not saved"
done

# A fatal error on the virtual server (here: a sound output that does not exist) shows its
# message box where nobody sees it. Its text comes on standard error too, and a quit signal ends
# the game with the fatal error's -1 (nothing saved), the box with it. The box is a dialog
# program that nobody answers, found on the PATH as the display library looks for one.
for signal in TERM INT HUP; do
    name="$signal during a fatal error's message box"
    game="$(make_game "fatal-$signal")"
    dialogs="$(dirname "$game")/bin"
    mkdir -p "$dialogs"
    printf '#!/bin/sh\n[ "$1" = --version ] && { echo 3.44.0; exit 0; }\necho $$ >"%s/dialog.pid"\nexec sleep 600\n' "$dialogs" >"$dialogs/zenity"
    chmod +x "$dialogs/zenity"
    start_job "$game" ALSOFT_DRIVERS=nosuchoutput PATH="$dialogs:$PATH"
    for _ in $(seq 1 600); do
        [ -s "$dialogs/dialog.pid" ] && break
        kill -0 "$job" 2>/dev/null || break
        sleep 0.1
    done
    if [ ! -s "$dialogs/dialog.pid" ]; then
        fail "$name: no message box was shown"
        cat "$(dirname "$game")/output.txt" >&2
        continue
    fi
    grep -q "^OpenAL context could not be created" "$(dirname "$game")/output.txt" || fail "$name: the error is not on standard error: $(cat "$(dirname "$game")/output.txt")"
    kill -s "$signal" -- "-$job"
    wait_job
    [ "$status" = 255 ] || fail "$name: exit status $status, not 255 (-1)"
    [ ! -e "$game/config.ini" ] || fail "$name: \"config.ini\" was saved"
    dialog="$(cat "$dialogs/dialog.pid")"
    for _ in $(seq 1 50); do
        kill -0 "$dialog" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$dialog" 2>/dev/null; then
        fail "$name: the message box outlived the game"
        kill -KILL "$dialog" 2>/dev/null || true
    fi
    expect_nothing_left "$(dirname "$game")" "$name"
    job=""
done

# Signals at once after the start, before the game can be running: the job ends as a stopped
# job does (by the signal, or with the game's own quit when it was up already), and the server
# goes with it.
name="INT during the start"
game="$(make_game early)"
start_job "$game"
# Once the launcher has made its temporary folder its signal traps are set: a signal sent before
# that could meet the disposition the job started with (ignored, for a background job).
for _ in $(seq 1 1000); do
    [ -n "$(ls -A "$(dirname "$game")/tmp" 2>/dev/null)" ] && break
    sleep 0.01
done
kill -s INT -- "-$job"
wait_job
case "$status" in
    0 | 130) ;;
    *)
        fail "$name: exit status $status"
        cat "$(dirname "$game")/output.txt" >&2
        ;;
esac
expect_nothing_left "$(dirname "$game")" "$name"
job=""

if [ "$failures" -ne 0 ]; then exit 1; fi
echo "run-game.sh names its virtual screen, chooses the null sound output, passes INT, TERM and HUP to the game alone and ends its server after it; a second signal keeps the save; a fatal error is said on standard error and ends on a signal"
