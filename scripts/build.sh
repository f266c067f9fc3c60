#!/usr/bin/env bash
# Incremental build of the front end and the host.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VESMARO_BUILD_DIR:-$root/build}"
# ./run and ./test make development builds (service origin and release manifest from the environment,
# --dev, --automation); scripts/release.sh makes release builds without them.
if [[ ! -f "$build/build.ninja" || -n "${VESMARO_CMAKE_ARGS:-}" ]] ||
  ! grep -q '^VESMARO_DEVELOPMENT_BUILD:BOOL=ON$' "$build/CMakeCache.txt"; then
  cmake -S "$root" -B "$build" -G Ninja -DVESMARO_DEVELOPMENT_BUILD=ON ${VESMARO_CMAKE_ARGS:-} >/dev/null
fi
cmake --build "$build" --parallel "$(nproc)"
