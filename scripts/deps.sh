#!/usr/bin/env bash
# Installs what is missing: Debian packages, then npm packages. Quick when nothing changed.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

APT_PACKAGES=(
  build-essential cmake pkg-config ninja-build git
  libgtk-3-dev libwebkit2gtk-4.1-dev libbrotli-dev brotli libcurl4-openssl-dev libsodium-dev zlib1g-dev
  libsecret-1-dev libx11-dev libssl-dev clang-tidy clang-format
  nlohmann-json3-dev libcpp-httplib-dev libgtest-dev
  nodejs npm
  locales xvfb xauth x11-utils webkit2gtk-driver chromium dbus dbus-x11 gnome-keyring xdotool python3-dbusmock openbox minisign time curl libglib2.0-bin
  espeak-ng sox pulseaudio pulseaudio-utils gstreamer1.0-pulseaudio iproute2
  # The host's room engine: webrtcbin, libnice, Opus, PulseAudio; its signal schema compiled by protoc; RNNoise
  # translated from the page's WebAssembly module by wasm2c.
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad gstreamer1.0-nice gstreamer1.0-tools
  # Screen sharing: ximagesrc (plugins-good) on X11, pipewiresrc behind the ScreenCast portal on Wayland.
  gstreamer1.0-pipewire
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev libgstreamer-plugins-bad1.0-dev libnice-dev libsoup-3.0-dev
  libprotobuf-dev protobuf-compiler wabt
  dpkg-dev lintian desktop-file-utils appstream librsvg2-bin
)

missing=()
for p in "${APT_PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    # node and npm may come from elsewhere on the machine; only install them when absent.
    if [[ "$p" == nodejs && -x "$(command -v node)" ]] || [[ "$p" == npm && -x "$(command -v npm)" ]]; then continue; fi
    missing+=("$p")
  fi
done
if ((${#missing[@]})); then
  echo "[deps] installing: ${missing[*]}"
  sudo_cmd=""; [[ $(id -u) -ne 0 ]] && sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${missing[@]}" >/dev/null
fi

stamp="$root/node_modules/.vesmaro-lock-hash"
want="$(sha256sum "$root/package-lock.json" | cut -d' ' -f1)"
if [[ ! -f "$stamp" || "$(cat "$stamp")" != "$want" ]]; then
  echo "[deps] npm ci"
  (cd "$root" && npm ci --no-audit --no-fund --loglevel=error)
  echo "$want" > "$stamp"
fi
