#!/usr/bin/env bash
# Opens the front end in Chromium windows that can use voice with the local service: the service's media
# server answers on 127.0.0.1 only, and Chromium offers loopback addresses to a peer connection only with
# --allow-loopback-in-peer-connection. Each window gets a profile of its own under .vesmaro-dev/ (its own
# sign-in, so two windows are two people), started without background traffic to outside services.
#   scripts/open-browser.sh URL [N]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
url="$1"; count="${2:-1}"
browser=""
for candidate in "${VESMARO_CHROMIUM:-}" chromium chromium-browser google-chrome; do
  if [[ -n "$candidate" ]] && command -v "$candidate" >/dev/null 2>&1; then browser="$candidate"; break; fi
done
if [[ -z "$browser" ]]; then
  echo "[run] no Chromium found (set VESMARO_CHROMIUM to its program); open $url yourself, see README \"Voice in a browser\""
  exit 0
fi
extra=()
# Chromium refuses to run as root without this.
((EUID == 0)) && extra+=(--no-sandbox)
for i in $(seq 1 "$count"); do
  profile="$root/.vesmaro-dev/chromium-profile-$i"
  mkdir -p "$profile"
  "$browser" --user-data-dir="$profile" --no-first-run --no-default-browser-check \
    --allow-loopback-in-peer-connection --disable-features=WebRtcHideLocalIpsWithMdns \
    --disable-background-networking --disable-component-update --disable-sync \
    "${extra[@]}" --new-window "$url" >"$root/.vesmaro-dev/chromium-$i.log" 2>&1 &
  echo "[run] Chromium window $i (profile .vesmaro-dev/chromium-profile-$i, log .vesmaro-dev/chromium-$i.log)"
done
