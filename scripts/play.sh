#!/usr/bin/env bash
# Builds the game and its data, then starts it from its own folder (scripts/run-game.sh): without
# a display it runs under a virtual X server, without a sound device OpenAL Soft plays to its
# null output.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VELLUNOR_BUILD_DIR:-$root/build}"

bash "$root/scripts/install-deps.sh" play
VELLUNOR_BUILD_DIR="$build" bash "$root/scripts/build.sh" -DVELLUNOR_TESTS=OFF

exec bash "$root/scripts/run-game.sh" "$build/game/bin/linux"
