#!/usr/bin/env bash
# Builds the two releases the self-update end-to-end test installs: 0.1.2 (the installed app) and
# 0.1.3 (the update), both trusting a test key made once in the output folder, and signs them with
# the release tool. Both share one build folder; only the files that carry the version differ.
#   scripts/e2e-update-builds.sh [DIR]   (default build-e2e-update; prints DIR at the end)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
dir="${1:-$root/build-e2e-update}"
mkdir -p "$dir"
"$root/scripts/update-key.sh" "$dir/key" >/dev/null
# The test points these builds at its own release server through the environment: development builds.
export VESMARO_CMAKE_ARGS="${VESMARO_CMAKE_ARGS:-} -DVESMARO_DEVELOPMENT_BUILD=ON"
for version in 0.1.3 0.1.2; do
  "$root/scripts/release.sh" --version "$version" --key "$dir/key/vesmaro.key" --out "$dir/release-$version" \
    --build-dir "$dir/build" --base-url "http://127.0.0.1/e2e" >/dev/null
done
echo "$dir"
