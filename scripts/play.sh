#!/usr/bin/env bash
# Builds the game and its data, then starts it from its own folder (scripts/run-game.sh). Without
# a display it runs under a virtual X server; without a sound device OpenAL Soft plays to its
# null output.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VELLUNOR_BUILD_DIR:-$root/build}"

bash "$root/scripts/install-deps.sh" play
VELLUNOR_BUILD_DIR="$build" bash "$root/scripts/build.sh" -DVELLUNOR_TESTS=OFF

has_sound() {
    ls /dev/snd/pcm* >/dev/null 2>&1 && return 0
    [ -n "${XDG_RUNTIME_DIR:-}" ] && { [ -S "$XDG_RUNTIME_DIR/pulse/native" ] || [ -S "$XDG_RUNTIME_DIR/pipewire-0" ]; } && return 0
    return 1
}
has_sound || export ALSOFT_DRIVERS=null

exec bash "$root/scripts/run-game.sh" "$build/game/bin/linux"
