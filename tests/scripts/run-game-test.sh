#!/usr/bin/env bash
# Stops the game started by run-game.sh without a display, as Ctrl+C, a TERM and the hang-up of a
# closed terminal (HUP) do: the signal goes to the job's whole process group. The game must shut
# down as on any quit (exit 0, "Shut Down" in its log, "config.ini" saved), and its virtual X
# server must end after it. A signal that comes while the server is still starting ends the start
# the same way. On its own server the launcher says, in one line, that Ctrl+C quits and how to
# take a screenshot; with a desktop's display it says nothing. Without a sound device it chooses
# OpenAL Soft's null output unless a sound server takes connections.
# Arguments: the launch script and the built game program.
set -euo pipefail

launcher="${1:?usage: run-game-test.sh RUN_GAME_SCRIPT GAME_PROGRAM}"
program="${2:?usage: run-game-test.sh RUN_GAME_SCRIPT GAME_PROGRAM}"

# SDL's own message box is found on the screen with xwininfo; it draws with an X core font, which
# the case gives the X server from DejaVu.
dejavu=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
command -v xwininfo >/dev/null || { echo "missing xwininfo (x11-utils: scripts/install-deps.sh test)" >&2; exit 1; }
[ -f "$dejavu" ] || { echo "missing $dejavu (fonts-dejavu-core: scripts/install-deps.sh test)" >&2; exit 1; }

scratch="$(mktemp -d)"
job=""
listeners=()

# Every process a case starts carries the case's temporary folder in its environment, also the X
# server and the game, which run in a session and a process group of their own.
case_processes() {
    grep -lzxF "TMPDIR=$1/tmp" /proc/[0-9]*/environ 2>/dev/null | cut -d / -f 3 || true
}
nothing_runs() { [ -z "$(case_processes "$1")" ]; }

# Ends everything the case started: asked first, so that the X server removes its lock, then
# killed, again while any is left (one may have started another meanwhile).
end_case() {
    local folder="$1" pids
    pids="$(case_processes "$folder")"
    # shellcheck disable=SC2086
    if [ -n "$pids" ]; then kill -TERM $pids 2>/dev/null || true; fi
    for _ in $(seq 1 50); do
        nothing_runs "$folder" && break
        sleep 0.1
    done
    for _ in $(seq 1 100); do
        pids="$(case_processes "$folder")"
        [ -z "$pids" ] && break
        # shellcheck disable=SC2086
        kill -KILL $pids 2>/dev/null || true
        sleep 0.05
    done
    # The job is reaped once it has gone; the job of another case is left to its own end.
    if [ -n "$job" ] && job_ended; then
        wait "$job" 2>/dev/null || true
        job=""
    fi
}

cleanup() {
    local folder
    for folder in "$scratch"/*/; do
        [ -d "$folder/tmp" ] && end_case "${folder%/}"
    done
    for listener in "${listeners[@]}"; do { kill -KILL "$listener" && wait "$listener"; } 2>/dev/null || true; done
    rm -rf "$scratch"
}
trap cleanup EXIT

failures=0
fail() {
    echo "FAILED: $*" >&2
    failures=$((failures + 1))
}
# A wait that ran out: no later case waits behind it. The exit ends what every case started.
abort() {
    fail "$@"
    exit 1
}

# Waits up to the given seconds for the command to succeed.
wait_for() {
    local seconds="$1" start=$SECONDS
    shift
    until "$@"; do
        [ $((SECONDS - start)) -lt "$seconds" ] || return 1
        sleep 0.1
    done
}
job_ended() { ! kill -0 "$job" 2>/dev/null; }
has_files() { [ -n "$(ls -A "$1" 2>/dev/null)" ]; }

# With a sound device OpenAL Soft picks its output itself, which on a desktop may need the
# session's sound server: the cases that need a running game then choose the null output. The
# cases of the launcher's choice that need no device are skipped there.
quiet=()
device=no
if ls /dev/snd/pcm* >/dev/null 2>&1; then
    quiet=(ALSOFT_DRIVERS=null)
    device=yes
fi

# The game folder as the build lays it out: the program in bin/linux, data and saves two above.
make_game() {
    local game="$scratch/$1/game"
    mkdir -p "$game/bin/linux" "$scratch/$1/tmp" "$scratch/$1/run"
    chmod 700 "$scratch/$1/run"
    cp "$program" "$game/bin/linux/vellunor"
    echo "$game"
}

# Starts the launcher as a terminal starts a job: a process group of its own (the job), signals
# at their defaults, no display, no session bus and no sound output chosen but those the further
# arguments may set, its runtime folder the case's own (no sound server in it). Its temporary
# files go below the case's folder.
start_job() {
    local game="$1" folder
    shift
    folder="$(dirname "$game")"
    env -u DISPLAY -u WAYLAND_DISPLAY -u ALSOFT_DRIVERS -u PULSE_SERVER TMPDIR="$folder/tmp" XDG_RUNTIME_DIR="$folder/run" \
        DBUS_SESSION_BUS_ADDRESS="unix:path=$folder/no-bus" "$@" \
        setsid env --default-signal=INT,TERM,HUP bash "$launcher" "$game/bin/linux" \
        >"$folder/output.txt" 2>&1 &
    job=$!
}

# Starts the job and waits for the game's main loop (the line before it in the log tells); false,
# with a failure and everything of the case ended, when the job ended or the game logged the
# error that ends it (whose message box would hold it) instead.
start_running() {
    local game="$1" name="$2" start=$SECONDS
    shift 2
    start_job "$game" "${quiet[@]}" "$@"
    until grep -q "Logging level reduced" "$game/logfile.html" 2>/dev/null; do
        if job_ended || grep -q 'class="error"' "$game/logfile.html" 2>/dev/null; then
            fail "$name: the game did not start"
            cat "$(dirname "$game")/output.txt" >&2
            end_case "$(dirname "$game")"
            return 1
        fi
        [ $((SECONDS - start)) -lt 120 ] || abort "$name: the game did not start within 120 s"
        sleep 0.1
    done
}

# The job ended as on any quit of the game: exit 0, the shut-down in the log, nothing left.
expect_orderly_end() {
    local game="$1" name="$2"
    wait_job "$name"
    if [ "$status" != 0 ]; then
        fail "$name: exit status $status, not 0"
        cat "$(dirname "$game")/output.txt" >&2
    fi
    grep -q "Shut Down" "$game/logfile.html" || fail "$name: no \"Shut Down\" in the log"
    expect_nothing_left "$(dirname "$game")" "$name"
}

# Waits up to a minute for the job to end and sets status to its exit status.
wait_job() {
    wait_for 60 job_ended || abort "$1: the job did not end within 60 s"
    set +e
    wait "$job"
    status=$?
    set -e
    job=""
}

# Nothing of the run may stay: no process (the X server, the game, a message box), no temporary
# files; what stays is ended.
expect_nothing_left() {
    local folder="$1" name="$2"
    if ! wait_for 10 nothing_runs "$folder"; then
        fail "$name: processes of the run are still there: $(ps -o args= -p "$(case_processes "$folder" | paste -s -d ,)" | paste -s -d ';')"
        end_case "$folder"
    fi
    if [ -n "$(ls -A "$folder/tmp")" ]; then fail "$name: temporary files were left"; fi
}

# The DISPLAY=... XAUTHORITY=... of the launcher's line on its own server.
screen_of() {
    grep -oE 'DISPLAY=:[0-9]+ XAUTHORITY=[^ ]+' "$1/output.txt" 2>/dev/null || true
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
    wait_for 60 has_files "$game/screenshots" || abort "$name: no screenshot within 60 s of the screenshot command"
}

# A desktop's display: the launcher hands it to the game (a stand-in that records it) and says
# nothing.
for environment in DISPLAY=:97 WAYLAND_DISPLAY=wayland-97; do
    name="$environment"
    game="$(make_game "desktop-${environment%%=*}")"
    # shellcheck disable=SC2016
    printf '#!/bin/sh\necho "$DISPLAY$WAYLAND_DISPLAY" >../../display.txt\n' >"$game/bin/linux/vellunor"
    start_job "$game" "$environment"
    wait_job "$name"
    [ "$status" = 0 ] || fail "$name: exit status $status"
    [ "$(cat "$game/display.txt" 2>/dev/null)" = "${environment#*=}" ] || fail "$name: the game was not given the display"
    [ ! -s "$(dirname "$game")/output.txt" ] || fail "$name: the launcher said: $(cat "$(dirname "$game")/output.txt")"
done

# The sound output the launcher chooses, seen by a stand-in game on a desktop's display. A sound
# server counts only when its socket takes a connection: the session's pulse/native or
# pipewire-0, or instead of pulse/native what PULSE_SERVER names. LIVE is a socket that listens,
# DEAD one whose server has gone (the file stays), PORT a port that listens on 127.0.0.1.
# Sockets: "pulse/native" or "pipewire-0" in the case's runtime folder, "=live" or "=dead".
# name | sockets | PULSE_SERVER | ALSOFT_DRIVERS of the user | what the game is given
sound_cases=(
    "no sound server|||-|null"
    "a leftover pulse/native|pulse/native=dead||-|null"
    "a pulse/native that listens|pulse/native=live||-|unset"
    "a leftover pipewire-0|pipewire-0=dead||-|null"
    "a pipewire-0 that listens|pipewire-0=live||-|unset"
    "PULSE_SERVER unix:LIVE||unix:LIVE|-|unset"
    "PULSE_SERVER as a plain path||LIVE|-|unset"
    "PULSE_SERVER tcp:127.0.0.1:PORT||tcp:127.0.0.1:PORT|-|unset"
    "PULSE_SERVER 127.0.0.1:PORT||127.0.0.1:PORT|-|unset"
    "PULSE_SERVER with a leftover socket before a server||unix:DEAD tcp:127.0.0.1:PORT|-|unset"
    "PULSE_SERVER where nobody listens, beside a pulse/native that does|pulse/native=live|unix:DEAD|-|null"
    "the user's own output beside a leftover pulse/native|pulse/native=dead||pulse|pulse"
)

# A socket at the path (KIND unix or dead) or a port on 127.0.0.1 (tcp) that listens and takes
# every connection; the file READY appears, holding the port, once it does (a dead one has been
# closed by then, its file left).
cat >"$scratch/listen.pl" <<'EOF'
use IO::Socket::UNIX;
use IO::Socket::IP;
my ($kind, $where, $ready) = @ARGV;
my $server = $kind eq "tcp" ? IO::Socket::IP->new(LocalHost => "127.0.0.1", LocalPort => 0, Listen => 16)
                            : IO::Socket::UNIX->new(Local => $where, Listen => 16);
die "listen: $!\n" unless $server;
my $port = $kind eq "tcp" ? $server->sockport : 0;
close $server if $kind eq "dead";
open my $file, ">", "$ready.part" or die;
print $file "$port\n";
close $file;
rename "$ready.part", $ready or die;
exit 0 if $kind eq "dead";
while (my $connection = $server->accept) { close $connection; }
EOF
listen_at() {
    local kind="$1" where="$2" ready="$3"
    rm -f "$ready"
    perl "$scratch/listen.pl" "$kind" "$where" "$ready" &
    listeners+=($!)
    wait_for 60 test -e "$ready" || abort "no $kind listener at $where within 60 s"
}
mkdir -p "$scratch/sockets"
listen_at unix "$scratch/sockets/live" "$scratch/sockets/live.ready"
listen_at dead "$scratch/sockets/dead" "$scratch/sockets/dead.ready"
listen_at tcp "" "$scratch/sockets/port.ready"
port="$(cat "$scratch/sockets/port.ready")"

number=0
for entry in "${sound_cases[@]}"; do
    IFS='|' read -r name sockets server chosen expected <<<"$entry"
    number=$((number + 1))
    if [ "$device" = yes ] && [ "$expected" = null ]; then
        echo "SKIPPED: $name: this machine has a sound device, with which the launcher leaves the output to OpenAL Soft"
        continue
    fi
    game="$(make_game "sound-$number")"
    folder="$(dirname "$game")"
    # shellcheck disable=SC2016
    printf '#!/bin/sh\necho "${ALSOFT_DRIVERS-unset}" >../../sound.txt\n' >"$game/bin/linux/vellunor"
    settings=(DISPLAY=:97)
    if [ -n "$sockets" ]; then
        mkdir -p "$folder/run/$(dirname "${sockets%=*}")"
        listen_at "${sockets#*=}" "$folder/run/${sockets%=*}" "$folder/socket.ready"
    fi
    if [ -n "$server" ]; then
        server="${server//LIVE/$scratch/sockets/live}"
        server="${server//DEAD/$scratch/sockets/dead}"
        settings+=("PULSE_SERVER=${server//PORT/$port}")
    fi
    if [ "$chosen" != - ]; then settings+=("ALSOFT_DRIVERS=$chosen"); fi
    start_job "$game" "${settings[@]}"
    wait_job "$name"
    [ "$status" = 0 ] || fail "$name: exit status $status"
    given="$(cat "$game/sound.txt" 2>/dev/null || echo "(the game did not run)")"
    [ "$given" = "$expected" ] || fail "$name: ALSOFT_DRIVERS for the game: $given, not $expected"
done

# A leftover pulse/native on the launcher's own server: the game runs (no other output works
# without a sound device).
if [ "$device" = yes ]; then
    echo "SKIPPED: a leftover pulse/native with the real game: this machine has a sound device"
else
    name="a leftover pulse/native with the real game"
    game="$(make_game leftover-socket)"
    mkdir -p "$(dirname "$game")/run/pulse"
    listen_at dead "$(dirname "$game")/run/pulse/native" "$(dirname "$game")/socket.ready"
    if start_running "$game" "$name"; then
        kill -s TERM -- "-$job"
        expect_orderly_end "$game" "$name"
    fi
fi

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

# The second signal once the game has gone, while the launcher cleans up: the clean-up still
# ends the server and removes the temporary files. A stand-in for rm, the clean-up's last step,
# says that the clean-up has come and holds it until the second signal has been sent.
real_rm="$(command -v rm)"
cleaning_or_ended() { [ -e "$1" ] || job_ended; }
for signal in INT TERM HUP; do
    name="a second $signal during the clean-up"
    game="$(make_game "cleanup-$signal")"
    standins="$(dirname "$game")/bin"
    mkdir -p "$standins"
    cat >"$standins/rm" <<EOF
#!/bin/sh
: >"$standins/cleaning"
i=0
while [ ! -e "$standins/sent" ] && [ \$i -lt 1200 ]; do sleep 0.05; i=\$((i + 1)); done
exec "$real_rm" "\$@"
EOF
    chmod +x "$standins/rm"
    start_running "$game" "$name" PATH="$standins:$PATH" || continue
    kill -s "$signal" -- "-$job"
    wait_for 60 cleaning_or_ended "$standins/cleaning" || abort "$name: no clean-up within 60 s of the first $signal"
    if [ -e "$standins/cleaning" ]; then
        kill -s "$signal" -- "-$job" 2>/dev/null || true
    else
        fail "$name: the job ended without its clean-up"
    fi
    : >"$standins/sent"
    expect_orderly_end "$game" "$name"
done

# A fatal error on the virtual server (here: a sound output that does not exist) shows its
# message box where nobody sees it. Its text comes on standard error too, and a quit signal ends
# the game with the fatal error's -1 (nothing saved), the box with it. Where the server has a font
# for it the display library draws its own box (a window named "Error"), else it runs a dialog
# program found on the PATH (here a stand-in that nobody answers). A stand-in for the server's
# command gives the real one the font path of the case, so that both come.
real_xvfb="$(command -v Xvfb)"
mkdir -p "$scratch/fonts"
ln -s "$dejavu" "$scratch/fonts/DejaVuSans.ttf"
printf '1\nDejaVuSans.ttf -misc-dejavu sans-medium-r-normal--0-0-0-0-p-0-iso8859-1\n' >"$scratch/fonts/fonts.dir"
box_window() {
    local screen
    screen="$(screen_of "$1")"
    [ -n "$screen" ] || return 1
    # shellcheck disable=SC2086
    env $screen xwininfo -root -children 2>/dev/null | grep -qF '"Error": ('
}
for pair in "TERM window" "INT window" "HUP window" "TERM dialog" "INT dialog" "HUP dialog"; do
    read -r signal expected <<<"$pair"
    name="$signal during a fatal error's message box ($expected)"
    game="$(make_game "fatal-$signal-$expected")"
    folder="$(dirname "$game")"
    standins="$folder/bin"
    mkdir -p "$standins"
    # shellcheck disable=SC2016
    printf '#!/bin/sh\n[ "$1" = --version ] && { echo 3.44.0; exit 0; }\necho $$ >"%s/dialog.pid"\nexec sleep 600\n' "$standins" >"$standins/zenity"
    fonts=built-ins
    [ "$expected" = dialog ] || fonts="$scratch/fonts,built-ins"
    printf '#!/bin/sh\nexec "%s" "$@" -fp "%s"\n' "$real_xvfb" "$fonts" >"$standins/Xvfb"
    chmod +x "$standins/zenity" "$standins/Xvfb"
    start_job "$game" ALSOFT_DRIVERS=nosuchoutput PATH="$standins:$PATH"
    shown=""
    start=$SECONDS
    until [ -n "$shown" ]; do
        if [ -s "$standins/dialog.pid" ]; then
            shown=dialog
        elif box_window "$folder"; then
            shown=window
        elif job_ended; then
            break
        else
            [ $((SECONDS - start)) -lt 120 ] || abort "$name: no message box within 120 s"
            sleep 0.1
        fi
    done
    if [ "$shown" != "$expected" ]; then
        fail "$name: the message box came as ${shown:-nothing}, not as a $expected"
        cat "$folder/output.txt" >&2
        end_case "$folder"
        continue
    fi
    grep -q "^OpenAL context could not be created" "$folder/output.txt" || fail "$name: the error is not on standard error: $(cat "$folder/output.txt")"
    kill -s "$signal" -- "-$job"
    wait_job "$name"
    [ "$status" = 255 ] || fail "$name: exit status $status, not 255 (-1)"
    [ ! -e "$game/config.ini" ] || fail "$name: \"config.ini\" was saved"
    expect_nothing_left "$folder" "$name"
done

# Signals at once after the start, before the game can be running: the job ends as a stopped
# job does (by the signal, or with the game's own quit when it was up already), and the server
# goes with it.
name="INT during the start"
game="$(make_game early)"
start_job "$game" "${quiet[@]}"
# Once the launcher has made its temporary folder its signal traps are set: a signal sent before
# that could meet the disposition the job started with (ignored, for a background job).
wait_for 60 has_files "$(dirname "$game")/tmp" || abort "$name: no temporary folder within 60 s"
kill -s INT -- "-$job"
wait_job "$name"
case "$status" in
    0 | 130) ;;
    *)
        fail "$name: exit status $status"
        cat "$(dirname "$game")/output.txt" >&2
        ;;
esac
expect_nothing_left "$(dirname "$game")" "$name"

if [ "$failures" -ne 0 ]; then exit 1; fi
echo "run-game.sh names its virtual screen, chooses the null sound output unless a sound server takes connections, passes INT, TERM and HUP to the game alone and ends its server after it; a second signal keeps the save and the clean-up; a fatal error is said on standard error and ends on a signal, with either message box"
