#!/usr/bin/env bash
# Runs a command on a virtual X display of its own and inside a private D-Bus session.
set -euo pipefail
fifo="$(mktemp -u)"
mkfifo "$fifo"
exec 3<>"$fifo"
rm -f "$fifo"
# -displayfd lets the server take the first free display number and tell us which one it took.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
trap 'kill "$xvfb_pid" 2>/dev/null || true' EXIT
display=""
if ! read -r -t 20 display <&3 || [[ -z "$display" ]]; then
  echo "Xvfb did not start" >&2
  exit 1
fi
exec 3>&-
DISPLAY=":$display" dbus-run-session -- "$@"
