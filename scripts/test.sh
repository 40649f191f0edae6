#!/usr/bin/env bash
# Builds everything and runs every test; tests that need a window, GL or audio run under a
# virtual X server and OpenAL Soft's null output, started here.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VELLUNOR_BUILD_DIR:-$root/build}"

bash "$root/scripts/install-deps.sh" test
VELLUNOR_BUILD_DIR="$build" bash "$root/scripts/build.sh" -DVELLUNOR_TESTS=ON -DVELLUNOR_BENCH=ON "$@"

export ALSOFT_DRIVERS=null
# The tests run on the virtual X server alone, apart from a desktop's session: no Wayland display
# that SDL could prefer to the X server, and no session bus, whose keyring could stop a test to
# ask for its password (the tests that need a bus start their own).
unset WAYLAND_DISPLAY
export DBUS_SESSION_BUS_ADDRESS="disabled:"
# Without -noreset the X server resets whenever its last client leaves, and a test that starts
# SDL again in that moment (the engine's reset, a second run) finds no display.
xvfb-run -a -s "-screen 0 1024x768x24 -noreset" ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
