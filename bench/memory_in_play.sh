#!/usr/bin/env bash
# Measures the real game's resident memory: it starts the game on a virtual X server of its own,
# skips the intro, starts a game and steers the rock from side to side, and prints the resident
# size in play with the mappings that hold most of it. With --games it plays that many games in a
# row (RETURN on the results page, START on the title page) and prints the resident and heap
# sizes in each (with the seconds since the start), to show whether memory grows over a session.
# With --neverball it measures Neverball (Debian package neverball) the same way: its first
# level, tilted from side to side for the same time, in a window of the same size.
#
# Usage: bench/memory_in_play.sh GAME_FOLDER|--neverball [--antialiasing N] [--size WxH]
#        [--cores LIST] [--play SECONDS] [--games COUNT] [--minutes M] [--heaptrack FILE] [--live]
#        [--set S/K=V]... [--keep-log FILE]
#   GAME_FOLDER     the built game, e.g. build/game (its bin/linux/vellunor and data/)
#   --neverball     Neverball instead of the game (--games and --antialiasing do not apply)
#   --antialiasing  "Graphics"/"AntiAliasing" for the run (default: the game's own default)
#   --size          the virtual screen (default 1024x768); the window takes its size
#   --cores         run the game on these cores only (taskset list, e.g. 0-3)
#   --play          seconds in play before the resident size is read (default 20)
#   --games         games in a row (default 1)
#   --minutes       games in a row until this many minutes have passed since the start (the
#                   game under way is the last one); for a session of a given length
#   --heaptrack     record the heap with heaptrack into this file (heaptrack_print reads it)
#   --set           a "config.ini" value for the game, e.g. --set System/DebugMode=true (repeatable)
#   --keep-log      copy the game's log file there at the end (with DebugMode, every resource
#                   loaded and unloaded is in it)
#   --live          end the program with SIGKILL right after the last reading instead of a quit:
#                   the heap profile's "leaked" allocations are then those live in play
#
# MEMORY_SHOTS=PREFIX in the environment keeps Neverball's title and its last screen in play as
# PREFIX-0.png and PREFIX-1.png, to see that the clicks reached its level. MEMORY_SMAPS=PREFIX
# keeps /proc/PID/smaps of each reading in play as PREFIX-GAME.txt.
# The game runs from a folder of its own (a copy of the program, the data linked), so its
# "config.ini" and log are the run's and not the build's. Needs Xvfb, xdotool and python3.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
program=game game=""
if [ "${1:-}" = --neverball ]; then program=neverball; else game="$(cd "${1:?usage: memory_in_play.sh GAME_FOLDER|--neverball [options]}" && pwd)"; fi
shift
antialiasing="" size="1024x768" cores="" play=20 games=1 minutes="" heaptrack="" live=0 settings=() keep_log=""
while [ $# -gt 0 ]; do
    case "$1" in
        --live) live=1; shift ;;
        --set) settings+=("$2"); shift 2 ;;
        --keep-log) keep_log="$2"; shift 2 ;;
        --antialiasing) antialiasing="$2"; shift 2 ;;
        --size) size="$2"; shift 2 ;;
        --cores) cores="$2"; shift 2 ;;
        --play) play="$2"; shift 2 ;;
        --games) games="$2"; shift 2 ;;
        --minutes) minutes="$2"; games=1000000; shift 2 ;;
        --heaptrack) heaptrack="$2"; shift 2 ;;
        *) echo "unknown option $1" >&2; exit 2 ;;
    esac
done
width="${size%x*}" height="${size#*x}"

[ "$program" = game ] || games=1
for tool in Xvfb xdotool python3; do
    command -v "$tool" >/dev/null || { echo "missing $tool (scripts/install-deps.sh bench)" >&2; exit 1; }
done
[ -z "$heaptrack" ] || command -v heaptrack >/dev/null || { echo "missing heaptrack (apt-get install heaptrack)" >&2; exit 1; }

work="$(mktemp -d)"
mkdir -p "$work/bin/linux"
if [ "$program" = game ]; then
    cp "$game/bin/linux/vellunor" "$work/bin/linux/"
    ln -s "$game/data" "$work/data"
fi
if [ "$program" = game ] && [ -n "$antialiasing" ]; then printf '[Graphics]\nAntiAliasing = %s\n\n' "$antialiasing" >"$work/config.ini"; fi
for setting in "${settings[@]}"; do
    section="${setting%%/*}" key="${setting#*/}"
    printf '[%s]\n%s = %s\n\n' "$section" "${key%%=*}" "${key#*=}" >>"$work/config.ini"
done
log="$work/logfile.html"

display=99
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
export DISPLAY=":$display"
Xvfb "$DISPLAY" -screen 0 "${width}x${height}x24" -noreset -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
launcher=""
cleanup() {
    if [ -n "$keep_log" ] && [ -f "$work/logfile.html" ]; then cp "$work/logfile.html" "$keep_log"; fi
    if [ -n "$launcher" ]; then kill -TERM "$launcher" 2>/dev/null || true; wait "$launcher" 2>/dev/null || true; fi
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
for _ in $(seq 100); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done

export ALSOFT_DRIVERS="${ALSOFT_DRIVERS:-null}"
command=(./vellunor)
if [ "$program" = neverball ]; then
    # A home of its own: its settings (the window's size) and no replays or scores left behind.
    mkdir -p "$work/home/.neverball"
    printf 'width %s\nheight %s\nfullscreen 0\nplayer Bench\n' "$width" "$height" >"$work/home/.neverball/neverballrc"
    export HOME="$work/home" SDL_AUDIODRIVER=dummy
    command=("$(command -v neverball || echo /usr/games/neverball)")
fi
[ -z "$heaptrack" ] || command=(heaptrack -o "$heaptrack" "${command[@]}")
[ -z "$cores" ] || command=(taskset -c "$cores" "${command[@]}")
(cd "$work/bin/linux" && exec "${command[@]}") >"$work/stdout.log" 2>&1 &
launcher=$!

# The game's own process: the launcher itself, or the program heaptrack or taskset started.
game_pid() {
    local queue=("$launcher") pid
    while [ ${#queue[@]} -gt 0 ]; do
        pid=${queue[0]}
        queue=("${queue[@]:1}")
        case "$(cat "/proc/$pid/comm" 2>/dev/null)" in vellunor | neverball) echo "$pid"; return 0 ;; esac
        # shellcheck disable=SC2207
        queue+=($(cat /proc/"$pid"/task/*/children 2>/dev/null))
    done
    return 1
}
alive() { kill -0 "$launcher" 2>/dev/null; }
fail() {
    echo "$*" >&2
    [ -f "$log" ] && cp "$log" /tmp/memory_in_play-log.html && echo "log in /tmp/memory_in_play-log.html" >&2
    shot /tmp/memory_in_play-screen.png && echo "last screen in /tmp/memory_in_play-screen.png" >&2
    exit 1
}

# The menu's places, in units of the window's height h (as the menu's end-to-end run uses them).
at() { awk -v w="$width" -v h="$height" "BEGIN { printf \"%d\", $1 }"; }
UPPER_X=$(at "w - 0.09 * h") UPPER_Y=$(at "h / 2 + 0.092 * h")
LOWER_X=$UPPER_X LOWER_Y=$(at "h / 2 + 0.222 * h")
SKIP_X=$(at "w / 2") SKIP_Y=$(at "h * 0.91")
# shellcheck source=bench/scripts/game_screen.sh
source "$root/bench/scripts/game_screen.sh"

click() { xdotool mousemove "$1" "$2"; sleep 0.4; xdotool mousedown 1; sleep 0.4; xdotool mouseup 1; sleep 0.2; }
skip_intro() { click "$SKIP_X" "$SKIP_Y"; }
click_upper() { click "$UPPER_X" "$UPPER_Y"; }
click_lower() { click "$LOWER_X" "$LOWER_Y"; }
side=Left
steer() {
    xdotool keydown "$side"; sleep 1.2; xdotool keyup "$side"
    if [ "$side" = Left ]; then side=Right; else side=Left; fi
}
# Until the page test holds twice in a row, running the action every retry seconds.
wait_for() {
    local name="$1" test="$2" limit="$3" retry="$4" action="$5" start=$SECONDS last=$SECONDS hits=0
    while [ $((SECONDS - start)) -lt "$limit" ]; do
        alive || fail "the game ended early, waiting for $name"
        if "$test"; then
            hits=$((hits + 1))
            [ "$hits" -lt 2 ] || return 0
        else
            hits=0
            if [ $((SECONDS - last)) -ge "$retry" ]; then $action; last=$SECONDS; fi
        fi
        sleep 0.3
    done
    fail "no $name within $limit s"
}

# Resident sizes in KiB: the whole process, its anonymous part, and the heap (brk) mapping.
rollup() { awk -v key="$2:" '$1 == key { print $2 }' "/proc/$1/smaps_rollup"; }
heap_kb() { awk '/\[heap\]/ { heap = 1; next } /^[0-9a-f]+-/ { heap = 0 } heap && /^Rss:/ { print $2; exit }' "/proc/$1/smaps"; }
# The mappings by resident size, summed per file or kind of anonymous mapping.
by_mapping() {
    python3 - "/proc/$1/smaps" <<'EOF'
import collections, os, re, sys
sizes = collections.Counter()
name = None
for line in open(sys.argv[1]):
    if re.match(r'^[0-9a-f]+-[0-9a-f]+ ', line):
        fields = line.split(None, 5)
        name = os.path.basename(fields[5].strip()) if len(fields) > 5 and fields[5].strip() else '[anonymous]'
    elif line.startswith('Rss:'):
        sizes[name] += int(line.split()[1])
for name, kb in sizes.most_common(20):
    print('    %8.1f MiB  %s' % (kb / 1024.0, name))
EOF
}

# The intro starts with the first frame, once the start-up has loaded everything.
started() { grep -q "Application Run" "$log" 2>/dev/null; }
start=$SECONDS
if [ "$program" = neverball ]; then
    # Its renderer is loaded first, its menu drawn later; then Play, the first level set, its first level and
    # a click to begin (the places the frame-rate script uses), and the same steering.
    for _ in $(seq 300); do pid="$(game_pid)" && grep -q swrast_dri "/proc/$pid/maps" && break; alive || fail "Neverball ended early"; sleep 0.2; done
    # Its menu is drawn when the Play button's place is no longer black.
    drawn() { python3 "$screen_reader" pixel "$(at "w / 2"),$(at "h * 0.39")" | awk '{ exit !($1 + $2 + $3 > 90) }'; }
    wait_for menu drawn 300 300 true
    sleep 2
    pid="$(game_pid)" || fail "Neverball's process was not found"
    echo "neverball $pid, screen ${width}x${height}, cores ${cores:-all}"
    echo "title page: resident $(($(rollup "$pid" Rss) / 1024)) MiB"
    [ -z "${MEMORY_SHOTS:-}" ] || shot "$MEMORY_SHOTS-0.png"
    click "$(at "w / 2")" "$(at "h * 0.39")"; sleep 2
    click "$(at "w * 0.273")" "$(at "h * 0.19")"; sleep 2
    click "$(at "w * 0.095")" "$(at "h * 0.176")"; sleep 2
    click "$(at "w / 2")" "$(at "h * 0.78")"; sleep 1
    played=$SECONDS peak=0
    while [ $((SECONDS - played)) -lt "$play" ]; do
        alive || fail "Neverball ended early, in play"
        steer
        xdotool click 1
        rss=$(rollup "$pid" Rss)
        [ "$rss" -le "$peak" ] || peak=$rss
    done
    [ -z "${MEMORY_SHOTS:-}" ] || shot "$MEMORY_SHOTS-1.png"
    games=0
else
    wait_for start started 300 300 true
    pid="$(game_pid)" || fail "the game's process was not found"
    echo "game $pid, screen ${width}x${height}, antialiasing ${antialiasing:-default}, cores ${cores:-all}"
    sleep 1
    skip_intro
    wait_for title title_page 180 8 skip_intro
    echo "title page: resident $(($(rollup "$pid" Rss) / 1024)) MiB"
fi

report() {
    [ -z "${MEMORY_SMAPS:-}" ] || cp "/proc/$pid/smaps" "$MEMORY_SMAPS-$1.txt"
    rss=$(rollup "$pid" Rss)
    [ "$rss" -le "$peak" ] || peak=$rss
    printf 'game %d (%d s): resident %d MiB (highest %d MiB), anonymous %d MiB, heap %d KiB\n' "$1" $((SECONDS - start)) \
        $((rss / 1024)) $((peak / 1024)) $(($(rollup "$pid" Anonymous) / 1024)) "$(heap_kb "$pid")"
}
[ "$program" = game ] || { report 1; by_mapping "$pid"; }

for ((round = 1; round <= games; round++)); do
    click_upper
    wait_for game not_title_page 120 10 click_upper
    # In play: steering keeps the rock on the floor for a while; the reading is taken after the
    # given time or when the game has ended by then.
    played=$SECONDS peak=0
    while [ $((SECONDS - played)) -lt "$play" ]; do
        alive || fail "the game ended early, in play"
        steer
        rss=$(rollup "$pid" Rss)
        [ "$rss" -le "$peak" ] || peak=$rss
        results_page && break
    done
    [ -z "$minutes" ] || [ $((SECONDS - start)) -lt $((minutes * 60)) ] || games=$round
    report "$round"
    if [ "$round" -eq 1 ] || [ "$round" -eq "$games" ]; then by_mapping "$pid"; fi
    [ "$round" -lt "$games" ] || break
    # A busy machine makes frames so long that the game's clock skips them and the rock stands.
    wait_for results results_page 900 2 steer
    click_lower
    wait_for title-again title_page 120 10 click_lower
done

# A TERM is a quit like any other: the game shuts down (heaptrack then writes its file). A KILL
# leaves the heap as it was in play; heaptrack's own process still writes what it recorded.
if [ "$live" = 1 ]; then kill -KILL "$pid"; else kill -TERM "$pid"; fi
start=$SECONDS
while alive && [ $((SECONDS - start)) -lt 120 ]; do sleep 0.2; done
wait "$launcher" 2>/dev/null || true
launcher=""
[ -z "$heaptrack" ] || echo "heap profile: $(ls "$heaptrack".zst "$heaptrack".gz 2>/dev/null | head -n 1)"
