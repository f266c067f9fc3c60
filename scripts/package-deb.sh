#!/usr/bin/env bash
# Builds the Debian package of the desktop app from a release build: vesmaro_<version>_amd64.deb.
#
#   scripts/package-deb.sh [--out DIR] [--build-dir DIR] [--version X.Y.Z]
#
# Defaults: the folder dist/, the build folder build-package (kept, so a second run only rebuilds what
# changed) and the version of CMakeLists.txt. The release build (scripts/release.sh --bundle-type deb) is a
# package manager's: it does not update itself, and the start-at-login entry names /usr/bin/vesmaro. Its
# signed executable and release manifest are kept in DIR/release. Extra CMake settings (service and web
# origin) come from VESMARO_CMAKE_ARGS, the Maintainer field from VESMARO_PACKAGE_MAINTAINER.
#
# The package holds the executable, its desktop entry (the vesmaro: link handler), hicolor icons at 16 to
# 512 px drawn from web/public/favicon.svg plus the SVG itself, AppStream metainfo, a man page, the
# copyright and changelog. No maintainer scripts: the desktop database, the MIME cache and the icon caches
# follow through the file triggers of desktop-file-utils and the icon theme.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="$root/dist"; build="$root/build-package"; version=""
while (($#)); do
  case "$1" in
    --out) out="$2"; shift ;;
    --build-dir) build="$2"; shift ;;
    --version) version="$2"; shift ;;
    -h|--help) sed -n '2,16p' "$0"; exit 0 ;;
    *) echo "package-deb: unknown argument $1" >&2; exit 2 ;;
  esac
  shift
done
[[ -n "$version" ]] || version="$(sed -nE 's/^project\(vesmaro VERSION ([0-9][^ )]*).*/\1/p' "$root/CMakeLists.txt")"
[[ -n "$version" ]] || { echo "package-deb: no version in CMakeLists.txt" >&2; exit 2; }
for tool in dpkg-deb dpkg-shlibdeps rsvg-convert; do
  command -v "$tool" >/dev/null || { echo "package-deb: $tool is missing (scripts/deps.sh installs it)" >&2; exit 2; }
done
umask 022
mkdir -p "$out"
out="$(cd "$out" && pwd)"
identifier="com.dorv.vesmaro.beta"
arch="amd64"
deb="$out/vesmaro_${version}_${arch}.deb"
# The release's date: the commit's, so the same commit gives the same metainfo and man page.
date="$(git -C "$root" log -1 --format=%cs 2>/dev/null || date -u +%F)"
export SOURCE_DATE_EPOCH="${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct 2>/dev/null || date +%s)}"

# Debian's hardening flags (fortified functions, stack protector, full RELRO with immediate binding). CMake
# takes them from the environment when it first configures a folder, so a folder made with other flags
# starts afresh.
flags="$(cd "$root" && DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
eval "$flags"
# Without -g: the release tool strips the executable anyway, and debug info only slows the build.
export CFLAGS="${CFLAGS/-g /}" CXXFLAGS="${CXXFLAGS/-g /} $CPPFLAGS" LDFLAGS
stamp="CFLAGS=$CFLAGS CXXFLAGS=$CXXFLAGS LDFLAGS=$LDFLAGS"
if [[ -f "$build/CMakeCache.txt" && "$(cat "$build/.vesmaro-buildflags" 2>/dev/null)" != "$stamp" ]]; then
  rm -f "$build/CMakeCache.txt"
fi
mkdir -p "$build"
printf '%s' "$stamp" > "$build/.vesmaro-buildflags"

echo "[package] release build of v$version in $build"
"$root/scripts/release.sh" --version "$version" --bundle-type deb --build-dir "$build" --out "$out/release" >/dev/null
executable="$out/release/vesmaro-$version-linux-x86_64"

stage="$(mktemp -d "$out/.stage.XXXXXX")"
trap 'rm -rf "$stage"' EXIT
chmod 755 "$stage"
share="$stage/usr/share"
install -D -m 755 "$executable" "$stage/usr/bin/vesmaro"
install -D -m 644 "$root/packaging/linux/$identifier.desktop" "$share/applications/$identifier.desktop"
fill() { sed -e "s/@VERSION@/$version/g" -e "s/@DATE@/$date/g" "$1"; }
mkdir -p "$share/metainfo" "$share/man/man1" "$share/doc/vesmaro"
fill "$root/packaging/linux/$identifier.metainfo.xml.in" > "$share/metainfo/$identifier.metainfo.xml"
fill "$root/packaging/linux/vesmaro.1.in" | gzip -9n > "$share/man/man1/vesmaro.1.gz"
install -m 644 "$root/packaging/linux/copyright" "$share/doc/vesmaro/copyright"

maintainer="${VESMARO_PACKAGE_MAINTAINER:-Vesmaro developers <vesmaro@dorv.com>}"
changelog_date="$(date -u -d "@$SOURCE_DATE_EPOCH" -R)"
printf 'vesmaro (%s) unstable; urgency=medium\n\n  * Release %s.\n\n -- %s  %s\n' \
  "$version" "$version" "$maintainer" "$changelog_date" | gzip -9n > "$share/doc/vesmaro/changelog.gz"

# Icons drawn from the favicon at every size the desktop asks for, and the SVG itself.
for size in 16 22 24 32 48 64 128 256 512; do
  mkdir -p "$share/icons/hicolor/${size}x${size}/apps"
  rsvg-convert -w "$size" -h "$size" -o "$share/icons/hicolor/${size}x${size}/apps/$identifier.png" \
    "$root/web/public/favicon.svg"
done
install -D -m 644 "$root/web/public/favicon.svg" "$share/icons/hicolor/scalable/apps/$identifier.svg"

# Depends: the libraries the executable links (dpkg-shlibdeps reads them from the installed packages'
# symbols files); the GStreamer plugins the voice engine loads at run time (webrtcbin, DTLS and SRTP: bad;
# RTP, audio levels, PulseAudio: good; Opus, volume, conversion: base; ICE: nice), which no linker sees;
# the colour emoji font (emoji render on a fresh desktop) and the keyring service that keeps the
# session's refresh token.
work="$stage/.shlibdeps"
mkdir -p "$work/debian"
printf 'Source: vesmaro\n\nPackage: vesmaro\nArchitecture: %s\n' "$arch" > "$work/debian/control"
shlibs="$(cd "$work" && dpkg-shlibdeps -O "$stage/usr/bin/vesmaro" 2>/dev/null | sed -n 's/^shlibs:Depends=//p')"
[[ -n "$shlibs" ]] || { echo "package-deb: dpkg-shlibdeps found no dependencies" >&2; exit 1; }
runtime="gstreamer1.0-plugins-base, gstreamer1.0-plugins-good, gstreamer1.0-plugins-bad, gstreamer1.0-nice"
runtime="$runtime, fonts-noto-color-emoji, gnome-keyring"
# Recommends: links opened by the desktop's handlers; a screen share's system sound (pactl routes it past the
# app's own playback); screen capture on Wayland (pipewiresrc behind the ScreenCast portal).
recommends="xdg-utils, pulseaudio-utils, gstreamer1.0-pipewire"
rm -rf "$work"

find "$stage" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
mkdir -p "$stage/DEBIAN"
(cd "$stage" && find usr -type f -print0 | LC_ALL=C sort -z | xargs -0 md5sum) > "$stage/DEBIAN/md5sums"
installed_size="$(du -sk --apparent-size "$stage/usr" | cut -f1)"
cat > "$stage/DEBIAN/control" <<EOF
Package: vesmaro
Version: $version
Architecture: $arch
Maintainer: $maintainer
Installed-Size: $installed_size
Depends: $shlibs, $runtime
Recommends: $recommends
Section: net
Priority: optional
Description: desktop client for the Vesmaro chat service
 Vesmaro brings servers with text and voice channels, friends, direct and
 group conversations and voice rooms with noise suppression together in one
 desktop application, with notifications, a tray icon and vesmaro: links.
 .
 Updates come through the package manager; the application does not update
 itself.
EOF
chmod 644 "$stage/DEBIAN/control" "$stage/DEBIAN/md5sums"
rm -f "$deb"
dpkg-deb --root-owner-group -Zxz --build "$stage" "$deb" >/dev/null
echo "[package] $deb ($(du -k "$deb" | cut -f1) KB)"
echo "[package] Depends: $shlibs, $runtime"
