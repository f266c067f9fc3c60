#!/usr/bin/env bash
# Runs a command on a virtual X display of its own and inside a private D-Bus session.
set -euo pipefail
# The number is chosen by the lock file /tmp/.XN-lock, which every network namespace shares: with
# -displayfd Xvfb looks only at the abstract socket (one per namespace) and writes no lock, so runs in
# separate namespaces all took :0 and took /tmp/.X11-unix/X0 from one another.
xvfb_pid=""
trap '[[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null || true' EXIT
display=""
for ((n = 1; n < 1000; n++)); do
  [[ -e /tmp/.X11-unix/X$n || -e /tmp/.X$n-lock ]] && continue
  Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  # Ours once the lock names this process and the server answers; a taken number ends it at once.
  for ((i = 0; i < 200; i++)); do
    if ! kill -0 "$xvfb_pid" 2>/dev/null; then break; fi
    if [[ "$({ tr -d ' \n' </tmp/.X$n-lock; } 2>/dev/null)" == "$xvfb_pid" ]] &&
      xdpyinfo -display ":$n" >/dev/null 2>&1; then
      display=$n
      break 2
    fi
    sleep 0.1
  done
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=""
done
if [[ -z "$display" ]]; then
  echo "Xvfb did not start" >&2
  exit 1
fi
DISPLAY=":$display" dbus-run-session -- "$@"
