#!/usr/bin/env bash
# Measures the real game (or Neverball, for comparison) in its own window on a virtual X server
# of its own, pinned to a set of cores: the title page's idle CPU, then a scripted minute of play
# with real X input, with frames per second (from the median and the 95th percentile of the
# frame intervals), the frames' own work (the interval less the time the frame loop slept to
# hold its rate), the main thread's and the whole process's CPU per frame and the resident
# memory in play.
#
# Usage: bench/play_frame_rate.sh [options]
#   --game DIR          built game folder (default: build/game of this checkout)
#   --size WxH          virtual screen and window size (default 1024x768)
#   --cores LIST        cores for the program and its X server, as taskset takes them (default 0-3)
#   --seconds N         seconds of play (default 60)
#   --idle N            seconds of the idle title page measured (default 10)
#   --set S/K=V         a "config.ini" value for the game, e.g. --set Graphics/AntiAliasing=0
#                       (repeatable; the run has a config of its own, so yours stays untouched)
#   --neverball         measure Neverball (Debian package neverball) instead of the game
#   --compare N         N runs of the game and N of Neverball, interleaved
#   --runs N            N runs of the chosen program (default 1)
#   --label TEXT        a name for the settings in the result lines
#   --keep DIR          keep the frame files, screens and logs of every run in DIR
#   --debug-mode        the game with [System] DebugMode = true (a GL debug context, full log)
# The environment goes through, e.g. GALLIUM_NOOP=1 for the game's own CPU work without any
# drawing. The frames are timed from outside by a preloaded library (bench/scripts/frame_clock.c,
# built here with cc) that wraps SDL_GL_SwapWindow, so both programs are timed the same way.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
game_dir="$root/build/game"
size=1024x768
cores=0-3
seconds=60
idle=10
settings=()
program=game
compare=0
runs=1
label=""
keep=""
debug_mode=""

while [ $# -gt 0 ]; do
    case "$1" in
        --game) game_dir="$2"; shift 2 ;;
        --size) size="$2"; shift 2 ;;
        --cores) cores="$2"; shift 2 ;;
        --seconds) seconds="$2"; shift 2 ;;
        --idle) idle="$2"; shift 2 ;;
        --set) settings+=("$2"); shift 2 ;;
        --neverball) program=neverball; shift ;;
        --compare) compare="$2"; shift 2 ;;
        --runs) runs="$2"; shift 2 ;;
        --label) label="$2"; shift 2 ;;
        --keep) keep="$2"; shift 2 ;;
        --debug-mode) debug_mode=1; shift ;;
        -h | --help) sed -n '2,24p' "$0"; exit 0 ;;
        *) echo "unknown option $1 (see --help)" >&2; exit 2 ;;
    esac
done

width="${size%x*}"
height="${size#*x}"
for tool in Xvfb xdotool taskset cc python3; do
    command -v "$tool" >/dev/null || { echo "missing $tool (scripts/install-deps.sh bench)" >&2; exit 1; }
done
neverball_bin="$(command -v neverball || echo /usr/games/neverball)"

work="$(mktemp -d)"
server=""
pid=""
finish() {
    if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
    if [ -n "$server" ]; then kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap finish EXIT
trap "exit 143" INT TERM

cc -O2 -shared -fPIC -o "$work/frame_clock.so" "$root/bench/scripts/frame_clock.c" -ldl -lpthread

# shellcheck source=bench/scripts/game_screen.sh
source "$root/bench/scripts/game_screen.sh"
at() { awk -v w="$width" -v h="$height" "BEGIN { printf \"%d\", $1 }"; }
now() { date +%s.%N; }
# True when the awk expression holds.
calc() { awk "BEGIN { exit !($1) }"; }
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
rss_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status"; }
alive() { kill -0 "$pid" 2>/dev/null; }

# The mouse rests before the button goes down and the button stays down a while: a frame of a
# slow renderer must see the focus first, and a press and release within one frame is no click.
click() { xdotool mousemove "$1" "$2"; sleep 0.4; xdotool mousedown 1; sleep 0.4; xdotool mouseup 1; sleep 0.2; }

start_server() {
    rm -f "$work/display"
    taskset -c "$cores" Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 "${width}x${height}x24" 3>"$work/display" </dev/null >"$work/xvfb.log" 2>&1 &
    server=$!
    for ((i = 0; i < 600; i++)); do
        [ -s "$work/display" ] && break
        kill -0 "$server" 2>/dev/null || { cat "$work/xvfb.log" >&2; echo "the virtual X server did not start" >&2; exit 1; }
        sleep 0.05
    done
    export DISPLAY=":$(head -n 1 "$work/display")"
}

stop_all() {
    if [ -n "$pid" ]; then
        kill -TERM "$pid" 2>/dev/null || true
        for ((i = 0; i < 200; i++)); do alive || break; sleep 0.1; done
        kill -KILL "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
        pid=""
    fi
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
    server=""
}

# Waits up to the limit for a test to hold on two screen readings in a row.
wait_screen() {
    local test="$1" limit="$2" start=$SECONDS hits=0
    while [ $((SECONDS - start)) -lt "$limit" ]; do
        alive || return 1
        if "$test"; then hits=$((hits + 1)); [ "$hits" -ge 2 ] && return 0; else hits=0; fi
        sleep 0.3
    done
    return 1
}

# The idle title page: the process's CPU (all its threads) over the measured seconds.
measure_idle() {
    local before after start end
    xdotool mousemove "$(at "w / 2")" "$(at "h * 0.97")"
    sleep 3
    before=$(cpu_ticks) start=$(now)
    sleep "$idle"
    after=$(cpu_ticks) end=$(now)
    printf '%s idle_start\n%s idle_end\n' "$start" "$end" >>"$run/marks"
    awk -v t="$((after - before))" -v hz="$(getconf CLK_TCK)" -v a="$start" -v b="$end" 'BEGIN { printf "%.0f\n", t * 100 / hz / (b - a) }' >"$run/idle_cpu"
}

sample_rss() { rss_kb >>"$run/rss" 2>/dev/null || true; }

play_seen() {
    local start=$SECONDS
    click "$SKIP_X" "$SKIP_Y"
    until wait_screen title_page 20; do
        [ $((SECONDS - start)) -lt 300 ] || { echo "no title page" >&2; return 1; }
        click "$SKIP_X" "$SKIP_Y"
    done
    sleep 2
    shot "$run/title.png"
    measure_idle

    local played=0 side=Left segment shots=0
    while calc "$played < $seconds"; do
        click "$UPPER_X" "$UPPER_Y"
        until wait_screen not_title_page 15; do alive || return 1; click "$UPPER_X" "$UPPER_Y"; done
        sleep 1
        segment=$(now)
        echo "$segment play_start $(cpu_ticks)" >>"$run/marks"
        # Side to side across the lanes until the minute is over or the rock falls out.
        while :; do
            xdotool keydown "$side"; sleep 1.5; xdotool keyup "$side"
            if [ "$side" = Left ]; then side=Right; else side=Left; fi
            sample_rss
            [ "$shots" -eq 0 ] && { shot "$run/play.png"; shots=1; }
            calc "$played + $(now) - $segment >= $seconds" && break
            results_page && break
        done
        echo "$(now) play_end $(cpu_ticks)" >>"$run/marks"
        played=$(awk "BEGIN { print $played + $(now) - $segment }")
        calc "$played < $seconds" || break
        # RETURN on the results page, then START again.
        wait_screen results_page 30 || true
        [ -f "$run/results.png" ] || shot "$run/results.png"
        click "$LOWER_X" "$LOWER_Y"
        until wait_screen title_page 15; do alive || return 1; click "$LOWER_X" "$LOWER_Y"; done
    done
}

# Mesa's no-op driver draws nothing, so there is no screen to read: the game hides the mouse
# cursor for exactly the time of play, and the frame clock writes each change to the cursor
# file. START until the cursor hides; play is counted from a second after that (the page's
# fade) to the moment it shows again (the results page) or the minute is over; RETURN, which
# only the results page has, and START again.
cursor_hidden() { [ "$(tail -n 1 "$run/cursor" 2>/dev/null | cut -d' ' -f1)" = 0 ]; }
cursor_time() { tail -n 1 "$run/cursor" | awk '{ printf "%.9f", $2 / 1e9 }'; }
play_blind() {
    local skip_x="$1" skip_y="$2" upper_x="$3" upper_y="$4" lower_x="$5" lower_y="$6"
    local side=Left played=0 segment tries
    click "$skip_x" "$skip_y"; sleep 4
    measure_idle
    while calc "$played < $seconds"; do
        tries=0
        until cursor_hidden; do
            [ "$tries" -lt 20 ] || { echo "play did not start" >&2; return 1; }
            # A START before the title page showed, or a results page still open: RETURN lies
            # where no title button does, then START again.
            [ "$tries" -gt 0 ] && { click "$lower_x" "$lower_y"; sleep 1; }
            click "$upper_x" "$upper_y"; sleep 0.5
            tries=$((tries + 1))
            alive || return 1
        done
        segment=$(awk "BEGIN { printf \"%.9f\", $(cursor_time) + 1 }")
        sleep 1
        echo "$segment play_start $(cpu_ticks)" >>"$run/marks"
        # Steering until the minute is over or the rock falls out.
        while cursor_hidden && calc "$played + $(now) - $segment < $seconds"; do
            xdotool keydown "$side"; sleep 1.5; xdotool keyup "$side"
            if [ "$side" = Left ]; then side=Right; else side=Left; fi
            sample_rss
            alive || return 1
        done
        if cursor_hidden; then
            echo "$(now) play_end $(cpu_ticks)" >>"$run/marks"
            break
        fi
        echo "$(cursor_time) play_end $(cpu_ticks)" >>"$run/marks"
        played=$(awk "BEGIN { print $played + $(cursor_time) - $segment }")
        sleep 2
        click "$lower_x" "$lower_y"; sleep 2
    done
}

run_game() {
    local folder="$run/folder" setting section key value
    mkdir -p "$folder/bin/linux"
    ln -s "$(cd "$game_dir" && pwd)/data" "$folder/data"
    ln -s "$(cd "$game_dir" && pwd)/bin/linux/vellunor" "$folder/bin/linux/vellunor"
    : >"$folder/config.ini"
    for setting in "${settings[@]}"; do
        section="${setting%%/*}" key="${setting#*/}" value="${key#*=}" key="${key%%=*}"
        printf '[%s]\n%s = %s\n\n' "$section" "$key" "$value" >>"$folder/config.ini"
    done
    # No DebugMode: it asks for a GL debug context with synchronous debug output and full
    # logging, which the defaults do not have. The start-up lines, which tell the renderer, come
    # before the log level drops.
    if [ -n "$debug_mode" ]; then printf '[System]\nDebugMode = true\n\n' >>"$folder/config.ini"; fi

    local UPPER_X UPPER_Y LOWER_X LOWER_Y SKIP_X SKIP_Y
    UPPER_X=$(at "w - 0.09 * h") UPPER_Y=$(at "h / 2 + 0.092 * h")
    LOWER_X=$UPPER_X LOWER_Y=$(at "h / 2 + 0.222 * h")
    SKIP_X=$(at "w / 2") SKIP_Y=$(at "h * 0.91")

    (cd "$folder/bin/linux" && FRAME_CLOCK_FILE="$run/frames" FRAME_CLOCK_CURSOR_FILE="$run/cursor" LD_PRELOAD="$work/frame_clock.so" ALSOFT_DRIVERS=null \
        exec taskset -c "$cores" ./vellunor >"$run/stdout.log" 2>&1) &
    pid=$!
    local start=$SECONDS
    until grep -q "Application Run" "$folder/logfile.html" 2>/dev/null; do
        alive && [ $((SECONDS - start)) -lt 300 ] || { echo "the game did not start" >&2; return 1; }
        sleep 0.2
    done
    sleep 1
    if [ "${GALLIUM_NOOP:-}" = 1 ]; then
        play_blind "$SKIP_X" "$SKIP_Y" "$UPPER_X" "$UPPER_Y" "$LOWER_X" "$LOWER_Y"
    else
        play_seen
    fi
    grep -o "llvmpipe[^<]*\|softpipe[^<]*\|NOOP[^<]*" "$folder/logfile.html" | head -n 1 >"$run/renderer" || true
}

run_neverball() {
    local home="$run/home"
    mkdir -p "$home/.neverball"
    printf 'width %s\nheight %s\nfullscreen 0\nplayer Bench\n' "$width" "$height" >"$home/.neverball/neverballrc"
    (HOME="$home" FRAME_CLOCK_FILE="$run/frames" LD_PRELOAD="$work/frame_clock.so" SDL_AUDIODRIVER=dummy \
        exec taskset -c "$cores" "$neverball_bin" >"$run/stdout.log" 2>&1) &
    pid=$!
    local start=$SECONDS
    until [ "$(wc -l 2>/dev/null <"$run/frames" || echo 0)" -ge 60 ]; do
        alive && [ $((SECONDS - start)) -lt 300 ] || { echo "Neverball did not start" >&2; return 1; }
        sleep 0.2
    done
    shot "$run/title.png"
    measure_idle
    # Play, the first level set, its first level, a click to begin.
    click "$(at "w / 2")" "$(at "h * 0.39")"; sleep 2
    click "$(at "w * 0.273")" "$(at "h * 0.19")"; sleep 2
    click "$(at "w * 0.095")" "$(at "h * 0.176")"; sleep 2
    click "$(at "w / 2")" "$(at "h * 0.78")"; sleep 1
    local segment side=Left shots=0
    segment=$(now)
    echo "$segment play_start $(cpu_ticks)" >>"$run/marks"
    # The arrow keys tilt the floor; a click every turn goes on after a fall or a time-out.
    while calc "$(now) - $segment < $seconds"; do
        alive || return 1
        xdotool keydown "$side"; sleep 1.5; xdotool keyup "$side"
        if [ "$side" = Left ]; then side=Right; else side=Left; fi
        sample_rss
        [ "$shots" -eq 0 ] && { shot "$run/play.png"; shots=1; }
        xdotool click 1
    done
    echo "$(now) play_end $(cpu_ticks)" >>"$run/marks"
    echo "Neverball $(dpkg-query -W -f '${Version}' neverball 2>/dev/null || true)" >"$run/renderer"
}

# One line of figures for one run (python3: medians and percentiles of the frame file).
report() {
    python3 - "$run" "$1" <<'EOF'
import os, sys
run, name = sys.argv[1], sys.argv[2]
def read(path):
    try:
        with open(os.path.join(run, path)) as f: return f.read().split("\n")
    except OSError: return []
frames = [list(map(int, l.split())) for l in read("frames") if len(l.split()) == 4]
marks = [l.split() for l in read("marks") if l.strip()]
segments, start, idle, ticks, started = [], None, [], 0, None
for mark in marks:
    stamp, what = mark[0], mark[1]
    if what in ("idle_start", "idle_end"): idle.append(float(stamp))
    if what == "play_start": start = float(stamp); started = int(mark[2]) if len(mark) > 2 else None
    if what == "play_end" and start is not None:
        segments.append((start, float(stamp))); start = None
        if started is not None and len(mark) > 2: ticks += int(mark[2]) - started
intervals, work, cpu = [], [], []
for previous, frame in zip(frames, frames[1:]):
    real = frame[1] / 1e9
    if not any(a <= real <= b for a, b in segments): continue
    interval = (frame[0] - previous[0]) / 1e6
    intervals.append(interval)
    work.append(interval - frame[2] / 1e6)
    cpu.append((frame[3] - previous[3]) / 1e6)
def pct(values, p):
    if not values: return float("nan")
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(p / 100.0 * (len(ordered) - 1))))]
played = sum(b - a for a, b in segments)
rss = [int(v) for v in read("rss") if v.strip().isdigit()]
idle_cpu = (read("idle_cpu") or ["nan"])[0]
idle_frames = sum(1 for f in frames if len(idle) == 2 and idle[0] <= f[1] / 1e9 <= idle[1])
idle_fps = idle_frames / (idle[1] - idle[0]) if len(idle) == 2 else float("nan")
renderer = (read("renderer") or [""])[0]
load = os.getloadavg()[0]
# All threads' CPU in play per frame (the clock ticks at the play's boundaries): less bent by
# other work on the cores than the frame rate is.
process_ms = ticks * 1000.0 / os.sysconf("SC_CLK_TCK") / len(intervals) if intervals and ticks else float("nan")
print("%-28s fps %5.1f (median %5.1f, 5th pct %5.1f) | work ms median %5.1f p95 %5.1f | main CPU ms/frame median %5.2f mean %5.2f"
      " | process CPU ms/frame %5.1f | idle title %s %% of a core at %.0f fps | RSS play %s MB | %d frames in %.0f s | load %.1f | %s"
      % (name, len(intervals) / played if played else float("nan"), 1000.0 / pct(intervals, 50) if intervals else float("nan"),
         1000.0 / pct(intervals, 95) if intervals else float("nan"), pct(work, 50), pct(work, 95), pct(cpu, 50),
         sum(cpu) / len(cpu) if cpu else float("nan"), process_ms, idle_cpu, idle_fps, "%.0f" % (pct(rss, 50) / 1024.0) if rss else "?",
         len(intervals), played, load, renderer))
EOF
}

one_run() {
    local which="$1" number="$2" name
    run="$work/$which-$number"
    mkdir -p "$run"
    start_server
    if [ "$which" = game ]; then
        name="${label:-game ${settings[*]:-defaults}}"
        run_game || echo "the run stopped early" >&2
    else
        name="neverball"
        run_neverball || echo "the run stopped early" >&2
    fi
    stop_all
    report "$name"
    if [ -n "$keep" ]; then mkdir -p "$keep"; rm -rf "${run:?}/folder/data" "$run/folder/bin"; cp -r "$run" "$keep/"; fi
}

echo "# $(date -u +%FT%TZ) size $size cores $cores, play $seconds s, idle $idle s; load before: $(cut -d' ' -f1-3 /proc/loadavg)"
if [ "$compare" -gt 0 ]; then
    for ((n = 1; n <= compare; n++)); do one_run game "$n"; one_run neverball "$n"; done
else
    for ((n = 1; n <= runs; n++)); do one_run "$program" "$n"; done
fi
