#!/usr/bin/env bash
# Incremental build of the front end and the host.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VESMARO_BUILD_DIR:-$root/build}"
if [[ ! -f "$build/build.ninja" || -n "${VESMARO_CMAKE_ARGS:-}" ]]; then
  cmake -S "$root" -B "$build" -G Ninja ${VESMARO_CMAKE_ARGS:-} >/dev/null
fi
cmake --build "$build" --parallel "$(nproc)"
