#!/usr/bin/env bash
# Registers the built app for the user as the handler of vesmaro: links (a desktop entry with
# MimeType=x-scheme-handler/vesmaro, made the default handler). The entry's name is the application
# identity, which notification services also use to find the app's name and icon.
#   scripts/register-scheme.sh /absolute/path/to/vesmaro
set -euo pipefail
exe="$1"
identifier="${VESMARO_IDENTIFIER:-com.dorv.vesmaro.beta}"
apps="${XDG_DATA_HOME:-$HOME/.local/share}/applications"
entry="$apps/$identifier.desktop"

# Exec quoting of desktop entries: "..." with \ " ` $ escaped, then every \ doubled again; % doubled.
quoted="$(printf '%s' "$exe" | sed -e 's/\\/\\\\\\\\/g' -e 's/["`$]/\\\\&/g' -e 's/%/%%/g')"
content="[Desktop Entry]
Type=Application
Name=Vesmaro
Comment=Chat, voice and servers
Exec=\"$quoted\" %u
Terminal=false
Categories=Network;Chat;InstantMessaging;
MimeType=x-scheme-handler/vesmaro;
StartupNotify=false
StartupWMClass=Vesmaro
"
mkdir -p "$apps"
if [[ ! -f "$entry" || "$(cat "$entry")" != "${content%$'\n'}" ]]; then
  printf '%s' "$content" > "$entry"
  command -v update-desktop-database >/dev/null && update-desktop-database -q "$apps" || true
fi
if command -v xdg-mime >/dev/null; then
  if [[ "$(xdg-mime query default x-scheme-handler/vesmaro 2>/dev/null)" != "$identifier.desktop" ]]; then
    xdg-mime default "$identifier.desktop" x-scheme-handler/vesmaro
  fi
fi
