# What the two end-to-end runs share (sourced by menu_e2e.sh and online_e2e.sh): a scratch game
# folder, the test service on 127.0.0.1, a virtual X server of the run's own, the game started in
# it, the pages waited for by what the screen shows (tests/scripts/e2e_screen.py), and what a run
# keeps in its output folder when it fails: the screenshots, the game's log, "config.ini", the
# client's log and the service's state.
# Needs: built (the built game folder), out (the output folder), here (this folder).

# Debian's Python, with its numpy.
python=/usr/bin/python3
for tool in Xvfb xdotool "$python"; do
    command -v "$tool" >/dev/null || { echo "missing $tool (scripts/install-deps.sh test)"; exit 1; }
done
mkdir -p "$out"
out="$(cd "$out" && pwd)"
rm -f "$out"/*.png "$out"/*.log "$out"/*.html "$out"/*.txt "$out"/config.ini "$out"/FAILED

# The run's own folders: the game folder (program copied, data folders linked one by one, so the
# client's cache file stays in the scratch data folder) with its settings, log and caches, a home
# folder, and no session bus, so the token store keeps the token in memory and nothing reaches
# the user's own keyring.
scratch="$(mktemp -d)"
game="$scratch/game"
mkdir -p "$game/bin/linux" "$game/data" "$scratch/home"
cp "$built/bin/linux/vellunor" "$game/bin/linux/vellunor"
for entry in "$built/data"/*; do ln -s "$entry" "$game/data/"; done
log="$game/logfile.html"
export HOME="$scratch/home"
export DBUS_SESSION_BUS_ADDRESS="unix:path=$scratch/no-bus"
unset WAYLAND_DISPLAY
export ALSOFT_DRIVERS=null
# The software renderer draws in the game's own thread: its worker threads, each waiting for the
# slowest, make frames of seconds when every core is busy.
export LP_NUM_THREADS=0
export E2E_OUT="$out"

service=""
xvfb=""
game_pid=""
state="$scratch/service-state.txt"
passed=0
keep() {
    for file in "$log" "$game/config.ini" "$game/gjapi_log.txt" "$state"; do
        [ -f "$file" ] && cp "$file" "$out/" 2>/dev/null
    done
    return 0
}
# Every step goes on whatever the one before did (the trap runs under "set -e": a server that
# has already gone would otherwise end it and leave the service running).
cleanup() {
    if [ "$passed" -ne 1 ] && [ -n "$xvfb" ]; then screen shot "$out/at-the-end.png" >/dev/null 2>&1 || true; fi
    # The game (let go, should the player have held it) is waited for, up to 10 s: it saves
    # "config.ini" as it ends on the signal, and then writes nothing more into the scratch folder.
    if [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null; then
        kill -CONT "$game_pid" 2>/dev/null || true
        for _ in $(seq 50); do kill -0 "$game_pid" 2>/dev/null || break; sleep 0.2; done
        kill -KILL "$game_pid" 2>/dev/null || true
        wait "$game_pid" 2>/dev/null || true
    fi
    if [ "$passed" -ne 1 ]; then
        keep
        touch "$out/FAILED"
        echo "screenshots, logs and settings of the run kept in $out"
    fi
    if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; fi
    if [ -n "$service" ]; then kill "$service" 2>/dev/null || true; fi
    rm -rf "$scratch" || true
    return 0
}
trap cleanup EXIT
trap 'exit 143' TERM INT

fail() {
    echo "FAILED: $*"
    exit 1
}
alive() { kill -0 "$game_pid" 2>/dev/null || fail "the game ended early"; }
screen() { "$python" "$here/e2e_screen.py" "$@"; }
shot() { screen shot "$out/$1.png"; }
# Waits for a page, doing the actions again while it does not show; fails with the screen kept.
page() {
    local name="$1"
    alive
    screen wait "$@" || fail "the page \"$name\" did not show (screen in $out/missed-$name.png)"
    alive
}
# Checks that are seen to fail are counted, and the run goes on to see the rest.
checks_failed=0
check() {
    local what="$1"
    shift
    if "$@"; then
        echo "ok: $what"
    else
        echo "CHECK FAILED: $what"
        checks_failed=$((checks_failed + 1))
    fi
}

# The test service with its own random key; the game takes it only from these two variables.
start_service() {
    local key
    key="$(head -c 16 /dev/urandom | od -An -tx1 | tr -d ' \n')"
    "${service_program:-$built/../tests/online/gj_test_service}" --key "$key" --user "$1" --token "$2" --root-file "$scratch/service-root" \
        --state "$state" >"$out/service.log" 2>&1 &
    service=$!
    # Up to a minute: a busy machine can be slow to start it.
    local start=$SECONDS
    until [ -s "$scratch/service-root" ] || [ $((SECONDS - start)) -ge 60 ]; do kill -0 "$service" 2>/dev/null || break; sleep 0.05; done
    [ -s "$scratch/service-root" ] || { cat "$out/service.log"; fail "the test service did not start"; }
    VELLUNOR_TEST_SERVICE_ROOT="$(cat "$scratch/service-root")"
    export VELLUNOR_TEST_SERVICE_ROOT
    export VELLUNOR_TEST_SERVICE_KEY="$key"
}
stop_service() {
    kill -TERM "$service"
    wait "$service" || fail "the test service did not end cleanly"
    service=""
    grep -q "^final	yes$" "$state" || fail "the service wrote no final state"
    grep -q "^bad_signatures	0$" "$state" || fail "requests with a bad signature: $(grep bad_signatures "$state")"
}
# How often the service answered a path (0 before the first).
answered() { sed -n "s|^answered\t$1\t||p" "$state" 2>/dev/null | head -n 1 | grep . || echo 0; }
# Waits until the service has answered the path more than the given number of times.
wait_answered() {
    local path="$1" before="$2" seconds="$3" start=$SECONDS
    while [ $((SECONDS - start)) -lt "$seconds" ]; do
        [ "$(answered "$path")" -gt "$before" ] && return 0
        alive
        sleep 0.2
    done
    return 1
}

# The X server of the run, of the given size. It takes a free display number itself and writes
# it once it listens: a number found free beforehand may be taken by another server starting
# beside it, whose display the run would then use (and lose when that server ends).
start_display() {
    local number="$scratch/display-number"
    Xvfb -displayfd 3 -screen 0 "$1x24" -noreset 3>"$number" >"$out/xvfb.log" 2>&1 &
    xvfb=$!
    local start=$SECONDS
    until grep -q '^[0-9][0-9]*$' "$number" 2>/dev/null || [ $((SECONDS - start)) -ge 60 ]; do kill -0 "$xvfb" 2>/dev/null || break; sleep 0.1; done
    grep -q '^[0-9][0-9]*$' "$number" 2>/dev/null || { cat "$out/xvfb.log"; fail "the virtual X server did not start"; }
    export DISPLAY=":$(cat "$number")"
    xdotool getmouselocation >/dev/null 2>&1 || fail "the virtual X server on $DISPLAY does not answer"
}

# The game; the intro starts with its first frame, once the start-up has loaded everything.
start_game() {
    (cd "$game/bin/linux" && exec ./vellunor) >"$out/stdout.log" 2>&1 &
    game_pid=$!
    # The player holds the game while it reads the screen (tests/scripts/e2e_player.py).
    export E2E_GAME_PID="$game_pid"
    local start=$SECONDS
    until grep -q "Application Run" "$log" 2>/dev/null; do
        alive
        [ $((SECONDS - start)) -lt 300 ] || fail "the game did not start within 300 s"
        sleep 0.2
    done
}

# EXIT, then OK on the exit question, again while the game still runs; then exit code 0 and no
# error in the log.
quit_game() {
    page question 60 click:lower
    shot "$1"
    local start=$SECONDS last=-100
    while kill -0 "$game_pid" 2>/dev/null; do
        [ $((SECONDS - start)) -lt 120 ] || fail "the game did not quit within 120 s"
        if [ $((SECONDS - last)) -ge 8 ]; then
            if screen is question; then screen "do" click:question-ok; elif screen is title; then screen "do" click:lower; fi
            last=$SECONDS
        fi
        sleep 0.3
    done
    local status=0
    wait "$game_pid" || status=$?
    game_pid=""
    echo "exit code $status"
    [ "$status" -eq 0 ] || fail "the game ended with $status"
    if grep -q 'class="error"' "$log"; then
        grep 'class="error"' "$log"
        fail "errors in the log"
    fi
}

# A value of "config.ini": setting SECTION KEY.
setting() {
    awk -v section="[$1]" -v key="$2" '
        { sub(/\r$/, ""); sub(/^\xef\xbb\xbf/, "") }
        /^\[/ { inside = ($0 == section) }
        inside && index($0, key " = ") == 1 { print substr($0, length(key) + 4); exit }
    ' "$game/config.ini"
}
