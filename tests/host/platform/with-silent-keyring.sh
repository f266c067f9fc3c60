#!/usr/bin/env bash
# Runs a command inside a private D-Bus session where something owns the Secret Service name but never
# answers (a keyring stuck behind a prompt, a hung provider).
set -euo pipefail
exec dbus-run-session -- bash -c '
  /usr/bin/python3 -c "
import sys, time, dbus
bus = dbus.SessionBus()
bus.request_name(\"org.freedesktop.secrets\")
print(\"ready\", flush=True)
time.sleep(600)
" > "${TMPDIR:-/tmp}/vesmaro-silent-keyring.$$" &
  silent=$!
  trap "kill $silent 2>/dev/null" EXIT
  for _ in $(seq 100); do grep -q ready "${TMPDIR:-/tmp}/vesmaro-silent-keyring.$$" 2>/dev/null && break; sleep 0.05; done
  rm -f "${TMPDIR:-/tmp}/vesmaro-silent-keyring.$$"
  export VESMARO_TEST_SILENT_KEYRING=1
  "$@"' silent-keyring-session "$@"
