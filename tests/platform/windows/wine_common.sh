# Shared set-up of the scripts that run a Windows build under Wine on a virtual X server of their
# own: the Wine programs, the build's prefix and OpenAL Soft's null output. Sourced with $build
# set to the Windows build folder.
wine="$(command -v wine64 || echo /usr/lib/wine/wine64)"
wineserver="$(command -v wineserver || echo /usr/lib/wine/wineserver)"
export WINEPREFIX="$build/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export ALSOFT_DRIVERS=null

# Starts Xvfb at the size given (WxH), its output to the file given; sets DISPLAY and xvfb (the
# server's process) once the server listens. The server takes a free display number itself and
# writes it then: a number found free beforehand may be taken by another server starting beside
# it, whose display the run would then use (and lose when that server ends).
start_wine_display() {
    local number
    number="$(mktemp)"
    Xvfb -displayfd 3 -screen 0 "$1x24" -noreset 3>"$number" >"$2" 2>&1 &
    xvfb=$!
    for _ in $(seq 100); do grep -q '^[0-9][0-9]*$' "$number" 2>/dev/null && break; kill -0 "$xvfb" 2>/dev/null || break; sleep 0.1; done
    if ! grep -q '^[0-9][0-9]*$' "$number" 2>/dev/null; then
        rm -f "$number"
        kill "$xvfb" 2>/dev/null || true
        echo "FAILED: the virtual X server did not start" >&2
        return 1
    fi
    export DISPLAY=":$(cat "$number")"
    rm -f "$number"
}

# A new prefix is set up once (wineboot's output to the file given), before anything is timed.
set_up_wine_prefix() {
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        local start=$SECONDS
        timeout 600 "$wine" wineboot --init >"$1" 2>&1
        "$wineserver" -w
        echo "Wine prefix set up in $((SECONDS - start)) s"
    fi
}
