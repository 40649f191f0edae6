#!/usr/bin/env bash
# Starts the built game in its folder (the first argument). Without a display it runs under a
# virtual X server of its own, kept apart from the terminal's signals: Ctrl+C, a TERM or the
# terminal's hang-up (HUP, the terminal closed) goes to the game alone, which shuts down and saves
# as on any other quit, and the server ends after it.
set -euo pipefail

folder="${1:?usage: run-game.sh GAME_FOLDER}"
cd "$folder"

# Without a sound device (none found, and no sound server of the session) OpenAL Soft plays to
# its null output: the game cannot start without an audio context. An output chosen in
# ALSOFT_DRIVERS stays.
#
# A server counts only when its socket takes a connection: a socket file left behind by a server
# that is gone would make the start fail where the null output plays. Perl's core sockets are on
# every Debian system (perl-base is essential). Arguments: "unix:PATH" or "tcp:HOST:PORT", each
# tried for up to 2 s; true when one of them connects.
accepts() {
    perl -MIO::Socket::UNIX -MIO::Socket::IP -e '
        for (@ARGV) {
            my ($kind, $address) = split /:/, $_, 2;
            my $socket = eval {
                local $SIG{ALRM} = sub { die "timeout\n" };
                alarm 2;
                my $connected = $kind eq "unix" ? IO::Socket::UNIX->new(Peer => $address) : IO::Socket::IP->new(PeerAddr => $address);
                alarm 0;
                $connected;
            };
            exit 0 if $socket;
        }
        exit 1;
    ' "$@" 2>/dev/null
}

# PULSE_SERVER takes the place of the session's own socket: its entries, in the order the sound
# library tries them, are "unix:PATH" or a plain path, "tcp:HOST[:PORT]" (or tcp4:, tcp6:) or a
# plain "HOST[:PORT]", the port 4713 when none is given; "{machine}" in front is left out. A
# bare IPv6 address without brackets is not tried.
pulse_addresses() {
    local entry host entries
    read -ra entries <<<"$PULSE_SERVER"
    for entry in "${entries[@]}"; do
        entry="${entry#\{*\}}"
        case "$entry" in
            unix:*) echo "$entry"; continue ;;
            /*) echo "unix:$entry"; continue ;;
            tcp:* | tcp4:* | tcp6:*) host="${entry#*:}" ;;
            *) host="$entry" ;;
        esac
        case "$host" in
            "") ;;
            \[*\]:*) echo "tcp:$host" ;;
            \[*\]) echo "tcp:$host:4713" ;;
            *:*:*) ;;
            *:*) echo "tcp:$host" ;;
            *) echo "tcp:$host:4713" ;;
        esac
    done
}

has_sound() {
    ls /dev/snd/pcm* >/dev/null 2>&1 && return 0
    local addresses=()
    if [ -n "${PULSE_SERVER:-}" ]; then
        mapfile -t addresses < <(pulse_addresses)
    elif [ -n "${XDG_RUNTIME_DIR:-}" ]; then
        addresses+=("unix:$XDG_RUNTIME_DIR/pulse/native")
    fi
    if [ -n "${XDG_RUNTIME_DIR:-}" ]; then addresses+=("unix:$XDG_RUNTIME_DIR/pipewire-0"); fi
    [ ${#addresses[@]} -gt 0 ] && accepts "${addresses[@]}"
}
if [ -z "${ALSOFT_DRIVERS:-}" ] && ! has_sound; then export ALSOFT_DRIVERS=null; fi

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    exec ./vellunor
fi

work=""
server=""
game=""
stop=""

finish() {
    # The game is gone: one more Ctrl+C (it reaches the commands here too) must not cut the
    # clean-up short and leave the server or its files behind.
    trap '' INT TERM HUP
    if [ -n "$server" ]; then
        kill -TERM "$server" 2>/dev/null || true
        wait "$server" 2>/dev/null || true
    fi
    if [ -n "$work" ]; then rm -rf "$work"; fi
}
trap finish EXIT

# A signal before the game runs ends the start; one while it runs goes to the game alone.
forward() {
    stop="$1"
    if [ -n "$game" ]; then kill -s "$1" "$game" 2>/dev/null || true; fi
}
trap 'forward INT' INT
trap 'forward TERM' TERM
trap 'forward HUP' HUP

signal_status() {
    case "$1" in
        HUP) echo 129 ;;
        INT) echo 130 ;;
        *) echo 143 ;;
    esac
}

# Ctrl+C reaches the short commands of the start too, and xauth ends with 1 on it: they run in a
# session of their own, and a step that fails after a signal ends the start as stopped.
step() {
    local status=0
    setsid "$@" || status=$?
    [ "$status" -eq 0 ] && return 0
    [ -z "$stop" ] || exit "$(signal_status "$stop")"
    exit "$status"
}

work="$(mktemp -d)"

# The server takes the cookie whatever display number it chooses; clients look it up by number.
cookie="$(setsid mcookie)"
: >"$work/server-auth"
step xauth -q -f "$work/server-auth" add :0 . "$cookie"

[ -z "$stop" ] || exit "$(signal_status "$stop")"

# A session of its own: neither the terminal's Ctrl+C nor its hang-up reaches the server.
# -noreset: the engine's reset starts SDL again, which must find the server still there.
setsid Xvfb -displayfd 3 -auth "$work/server-auth" -nolisten tcp -noreset -screen 0 1024x768x24 \
    3>"$work/display" </dev/null >"$work/server.log" 2>&1 &
server=$!

# Up to 30 s: on a machine busy with other work the server can be slow to come up. A counted
# loop, not one over $(seq ...): Ctrl+C ends the substitution's process, which would leave an
# empty loop and a wrong message.
for ((i = 0; i < 600; i++)); do
    [ -s "$work/display" ] && break
    [ -z "$stop" ] || exit "$(signal_status "$stop")"
    if ! kill -0 "$server" 2>/dev/null; then
        cat "$work/server.log" >&2
        echo "The virtual X server could not be started" >&2
        exit 1
    fi
    sleep 0.05
done
[ -z "$stop" ] || exit "$(signal_status "$stop")"
if [ ! -s "$work/display" ]; then
    echo "The virtual X server did not report its display" >&2
    exit 1
fi

DISPLAY=":$(head -n 1 "$work/display")"
XAUTHORITY="$work/auth"
export DISPLAY XAUTHORITY
: >"$XAUTHORITY"
step xauth -q -f "$XAUTHORITY" add "$DISPLAY" . "$cookie"

# Nothing shows the virtual screen: say how to reach it. The game's print-screen key writes
# screenshots/ in its folder.
printf 'Running on the virtual X display %s; Ctrl+C quits and saves. Screenshot (xdotool: apt-get install xdotool): DISPLAY=%s XAUTHORITY=%q xdotool key Print\n' "$DISPLAY" "$DISPLAY" "$XAUTHORITY"

# A process group of its own too, so only the signal passed on here reaches it (a second Ctrl+C
# during the shut-down would otherwise end it before it saves). Job control is on for the start
# alone: without it a background command starts with Ctrl+C ignored, and SDL only turns a
# signal that is not ignored into a quit.
[ -z "$stop" ] || exit "$(signal_status "$stop")"
set -m
./vellunor &
game=$!
set +m
if [ -n "$stop" ]; then kill -s "$stop" "$game" 2>/dev/null || true; fi

# The game's end is looked for, not waited for: a signal taken by the trap during "wait" can make
# the shell lose the status of a game that ends in that moment, and a wait for it then never
# returns. A signal during the short sleep (which it may end) is taken once the sleep is over,
# and the shell notes the game's status as it goes, which "wait" then gives at once.
while kill -0 "$game" 2>/dev/null; do sleep 0.2 || true; done
status=0
wait "$game" || status=$?
exit "$status"
