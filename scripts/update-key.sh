#!/usr/bin/env bash
# Makes the local development key pair for signing updates once (kept out of the repository under
# .vesmaro-dev/update-key/) and prints its public key in the form the build setting
# VESMARO_UPDATE_PUBKEY takes: the public key file encoded in base64.
#   scripts/update-key.sh [KEY_DIR]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
dir="${1:-$root/.vesmaro-dev/update-key}"
if [[ ! -f "$dir/vesmaro.key" || ! -f "$dir/vesmaro.pub" ]]; then
  mkdir -p "$dir"
  chmod 700 "$dir"
  # Unencrypted: it only signs builds for this machine's local service.
  minisign -G -W -f -p "$dir/vesmaro.pub" -s "$dir/vesmaro.key" >/dev/null
  echo "[update-key] made a development signing key in $dir" >&2
fi
base64 -w0 "$dir/vesmaro.pub"
echo
