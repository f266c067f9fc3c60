#!/usr/bin/env bash
# Stands in for the app executable: runs it on a private session bus without service activation, so no
# Secret Service appears unless this script starts one. With VESMARO_E2E_KEYRING=1 an unlocked
# gnome-keyring-daemon keeps its keyring under $XDG_DATA_HOME, where a restart finds it again. Everything
# stays in this process group, which the harness ends as a whole.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
export VESMARO_E2E_REAL_APP="${VESMARO_E2E_REAL_APP:?path of the app executable}"
export XDG_RUNTIME_DIR="${XDG_DATA_HOME:?}/../run"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
keyring=()
[[ "${VESMARO_E2E_KEYRING:-}" == 1 ]] && keyring=("$here/unlocked-keyring.sh")
exec dbus-run-session --config-file="$here/private-session.conf" -- "${keyring[@]}" "$VESMARO_E2E_REAL_APP" "$@"
