# Shared set-up of the scripts that run a Windows build under Wine on a virtual X server of their
# own: the Wine programs, the build's prefix and OpenAL Soft's null output. Sourced with $build
# set to the Windows build folder.
wine="$(command -v wine64 || echo /usr/lib/wine/wine64)"
wineserver="$(command -v wineserver || echo /usr/lib/wine/wineserver)"
export WINEPREFIX="$build/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export ALSOFT_DRIVERS=null

# Starts Xvfb on the first free display at the size given (WxH), its output to the file given;
# sets DISPLAY and xvfb (the server's process). The caller waits for it in its own way.
start_wine_display() {
    local display=99
    while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
    export DISPLAY=":$display"
    Xvfb "$DISPLAY" -screen 0 "$1x24" -noreset >"$2" 2>&1 &
    xvfb=$!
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
