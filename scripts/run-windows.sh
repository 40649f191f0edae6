#!/usr/bin/env bash
# Starts the Windows game of a build folder (default build-windows/) under Wine, in a Wine prefix
# of its own there (set up on its first start). Without a display it runs under a virtual X
# server; without a sound device OpenAL Soft plays to its null output.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$root/build-windows}" && pwd)"
bin="$build/game/bin/windows"
[ -f "$bin/vellunor.exe" ] || { echo "No Windows game in $bin: run scripts/build-windows.sh first" >&2; exit 1; }

wine="$(command -v wine64 || echo /usr/lib/wine/wine64)"
export WINEPREFIX="${WINEPREFIX:-$build/wine}" WINEDEBUG="${WINEDEBUG:--all}"
# No prompts to install Wine's .NET and HTML engines: the game needs neither.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
ls /dev/snd/pcm* >/dev/null 2>&1 || export ALSOFT_DRIVERS="${ALSOFT_DRIVERS:-null}"

cd "$bin"
if [ -n "${DISPLAY:-}" ]; then exec "$wine" ./vellunor.exe; fi
exec xvfb-run -a -s "-screen 0 1024x768x24 -noreset" "$wine" ./vellunor.exe
