#!/usr/bin/env bash
# Start-up time and memory of the app beside a bare WebKitGTK window drawing the same login screen with the same
# settings (bench/startup.mts). Usage: bench/startup.sh [runs] [--display :N]; VESMARO_BENCH_DISPLAY also names
# a display; without one the benchmark starts an Xvfb of its own on a free display number.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
exec "$root/node_modules/.bin/tsx" "$root/bench/startup.mts" "$@"
