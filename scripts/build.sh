#!/usr/bin/env bash
# Configures and builds the project in build/ (or VELLUNOR_BUILD_DIR); the arguments go to the
# configure step, VELLUNOR_TARGETS limits the build to the named targets.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VELLUNOR_BUILD_DIR:-$root/build}"

cmake -S "$root" -B "$build" -G Ninja "$@" >/dev/null
if [ -n "${VELLUNOR_TARGETS:-}" ]; then
    # shellcheck disable=SC2086
    cmake --build "$build" --target ${VELLUNOR_TARGETS}
else
    cmake --build "$build"
fi
