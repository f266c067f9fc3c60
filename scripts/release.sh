#!/usr/bin/env bash
# Builds a release executable, signs it with minisign and writes the release manifest latest.json,
# ready to be published under <web origin>/downloads/desktop/.
#
#   scripts/release.sh --version 0.1.3 [--notes TEXT] [--out DIR] [--key SECRET_KEY]
#                      [--base-url URL] [--build-dir DIR] [--bundle-type deb]
#
# Defaults: the development key of scripts/update-key.sh, the folder .vesmaro-dev/downloads/desktop
# (served by the local service with --downloads .vesmaro-dev/downloads) and the base URL
# http://127.0.0.1:4000/downloads/desktop. Extra CMake settings (service and web origin) come from
# VESMARO_CMAKE_ARGS. The build embeds the public key of the signing key, so the release accepts
# the next one signed the same way. --bundle-type deb makes the build a package manager's (no self-update;
# scripts/package-deb.sh uses it); without it the build is the stand-alone, self-updating one.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
version=""; notes=""; bundle_type=""; out="$root/.vesmaro-dev/downloads/desktop"; key=""; base_url=""; build=""
while (($#)); do
  case "$1" in
    --version) version="$2"; shift ;;
    --notes) notes="$2"; shift ;;
    --out) out="$2"; shift ;;
    --key) key="$2"; shift ;;
    --base-url) base_url="$2"; shift ;;
    --build-dir) build="$2"; shift ;;
    --bundle-type) bundle_type="$2"; shift ;;
    -h|--help) sed -n '2,15p' "$0"; exit 0 ;;
    *) echo "release: unknown argument $1" >&2; exit 2 ;;
  esac
  shift
done
[[ -n "$version" ]] || { echo "release: --version is required" >&2; exit 2; }
[[ "$version" =~ ^[0-9]+\.[0-9]+\.[0-9]+(-[0-9A-Za-z.-]+)?(\+[0-9A-Za-z.-]+)?$ ]] ||
  { echo "release: '$version' is not a semantic version" >&2; exit 2; }

if [[ -z "$key" ]]; then
  "$root/scripts/update-key.sh" >/dev/null
  key="$root/.vesmaro-dev/update-key/vesmaro.key"
fi
pub="${key%.key}.pub"
[[ -f "$key" && -f "$pub" ]] || { echo "release: need $key and $pub" >&2; exit 2; }
pubkey_setting="$(base64 -w0 "$pub")"
base_url="${base_url:-http://127.0.0.1:4000/downloads/desktop}"
build="${build:-$root/build-release}"

echo "[release] building v$version in $build"
# shellcheck disable=SC2086
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVESMARO_VERSION="$version" \
  -DVESMARO_UPDATE_PUBKEY="$pubkey_setting" -DVESMARO_DEVELOPMENT_BUILD=OFF -DVESMARO_BUNDLE_TYPE="$bundle_type" \
  ${VESMARO_CMAKE_ARGS:-} >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target vesmaro

platform="linux-x86_64"
file="vesmaro-$version-$platform"
mkdir -p "$out"
cp "$build/vesmaro" "$out/$file.tmp"
strip "$out/$file.tmp" 2>/dev/null || true
mv "$out/$file.tmp" "$out/$file"
# The trusted comment binds the signature to this version and platform; the updater installs a package only
# when it names exactly the manifest's version and its own platform.
minisign -S -s "$key" -m "$out/$file" -x "$out/$file.minisig" \
  -t "vesmaro version:$version platform:$platform time:$(date -u +%Y-%m-%dT%H:%M:%SZ)" >/dev/null

node - "$out" "$version" "$notes" "$base_url/$file" "$out/$file.minisig" "$platform" <<'JS'
const fs = require('fs');
const path = require('path');
const [out, version, notes, url, sigFile, platform] = process.argv.slice(2);
const manifest = {
  version,
  notes: notes || undefined,
  pub_date: new Date().toISOString().replace(/\.\d+Z$/, 'Z'),
  platforms: { [platform]: { url, signature: fs.readFileSync(sigFile, 'utf8') } },
};
const tmp = path.join(out, 'latest.json.tmp');
fs.writeFileSync(tmp, JSON.stringify(manifest, null, 2) + '\n');
fs.renameSync(tmp, path.join(out, 'latest.json'));
JS
echo "[release] $out/$file"
echo "[release] $out/latest.json -> $base_url/$file"
