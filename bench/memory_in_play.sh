#!/usr/bin/env bash
# Measures the real game's resident memory: it starts the game on a virtual X server of its own,
# skips the intro, starts a game and steers the rock from side to side, and prints the resident
# size in play with the mappings that hold most of it. With --games it plays that many games in a
# row (RETURN on the results page, START on the title page) and prints the resident and heap
# sizes in each (with the seconds since the start), to show whether memory grows over a session.
#
# Usage: bench/memory_in_play.sh GAME_FOLDER [--antialiasing N] [--size WxH] [--cores LIST]
#        [--play SECONDS] [--games COUNT] [--heaptrack FILE]
#   GAME_FOLDER     the built game, e.g. build/game (its bin/linux/vellunor and data/)
#   --antialiasing  "Graphics"/"AntiAliasing" for the run (default: the game's own default)
#   --size          the virtual screen (default 1024x768); the window takes its size
#   --cores         run the game on these cores only (taskset list, e.g. 0-3)
#   --play          seconds in play before the resident size is read (default 20)
#   --games         games in a row (default 1)
#   --heaptrack     record the heap with heaptrack into this file (heaptrack_print reads it)
#
# The game runs from a folder of its own (a copy of the program, the data linked), so its
# "config.ini" and log are the run's and not the build's. Needs Xvfb, xdotool and python3.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
game="$(cd "${1:?usage: memory_in_play.sh GAME_FOLDER [options]}" && pwd)"
shift
antialiasing="" size="1024x768" cores="" play=20 games=1 heaptrack=""
while [ $# -gt 0 ]; do
    case "$1" in
        --antialiasing) antialiasing="$2"; shift 2 ;;
        --size) size="$2"; shift 2 ;;
        --cores) cores="$2"; shift 2 ;;
        --play) play="$2"; shift 2 ;;
        --games) games="$2"; shift 2 ;;
        --heaptrack) heaptrack="$2"; shift 2 ;;
        *) echo "unknown option $1" >&2; exit 2 ;;
    esac
done
width="${size%x*}" height="${size#*x}"

for tool in Xvfb xdotool python3; do
    command -v "$tool" >/dev/null || { echo "missing $tool (scripts/install-deps.sh bench)" >&2; exit 1; }
done
[ -z "$heaptrack" ] || command -v heaptrack >/dev/null || { echo "missing heaptrack (apt-get install heaptrack)" >&2; exit 1; }

work="$(mktemp -d)"
mkdir -p "$work/bin/linux"
cp "$game/bin/linux/vellunor" "$work/bin/linux/"
ln -s "$game/data" "$work/data"
if [ -n "$antialiasing" ]; then printf '[Graphics]\nAntiAliasing = %s\n' "$antialiasing" >"$work/config.ini"; fi
log="$work/logfile.html"

display=99
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
export DISPLAY=":$display"
Xvfb "$DISPLAY" -screen 0 "${width}x${height}x24" -noreset -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
launcher=""
cleanup() {
    if [ -n "$launcher" ]; then kill -TERM "$launcher" 2>/dev/null || true; wait "$launcher" 2>/dev/null || true; fi
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
for _ in $(seq 100); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done

export ALSOFT_DRIVERS="${ALSOFT_DRIVERS:-null}"
command=(./vellunor)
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
        if [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = vellunor ]; then echo "$pid"; return 0; fi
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
for name, kb in sizes.most_common(12):
    print('    %8.1f MiB  %s' % (kb / 1024.0, name))
EOF
}

# The intro starts with the first frame, once the start-up has loaded everything.
started() { grep -q "Application Run" "$log" 2>/dev/null; }
start=$SECONDS
wait_for start started 300 300 true
pid="$(game_pid)" || fail "the game's process was not found"
echo "game $pid, screen ${width}x${height}, antialiasing ${antialiasing:-default}, cores ${cores:-all}"
sleep 1
skip_intro
wait_for title title_page 180 8 skip_intro
echo "title page: resident $(($(rollup "$pid" Rss) / 1024)) MiB"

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
    rss=$(rollup "$pid" Rss)
    [ "$rss" -le "$peak" ] || peak=$rss
    printf 'game %d (%d s): resident %d MiB (highest %d MiB), anonymous %d MiB, heap %d KiB\n' "$round" $((SECONDS - start)) \
        $((rss / 1024)) $((peak / 1024)) $(($(rollup "$pid" Anonymous) / 1024)) "$(heap_kb "$pid")"
    if [ "$round" -eq 1 ] || [ "$round" -eq "$games" ]; then by_mapping "$pid"; fi
    [ "$round" -lt "$games" ] || break
    # A busy machine makes frames so long that the game's clock skips them and the rock stands.
    wait_for results results_page 900 2 steer
    click_lower
    wait_for title-again title_page 120 10 click_lower
done

# A TERM is a quit like any other: the game shuts down (heaptrack then writes its file).
kill -TERM "$pid"
start=$SECONDS
while alive && [ $((SECONDS - start)) -lt 120 ]; do sleep 0.2; done
wait "$launcher" 2>/dev/null || true
launcher=""
[ -z "$heaptrack" ] || echo "heap profile: $(ls "$heaptrack".zst "$heaptrack".gz 2>/dev/null | head -n 1)"
