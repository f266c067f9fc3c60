#!/usr/bin/env bash
# Runs a command beside an unlocked gnome-keyring-daemon on the current session bus, as a signed-in desktop
# has one. The keyring lives under $XDG_DATA_HOME (a restart with the same folders finds it again), its
# sockets under $XDG_RUNTIME_DIR; the daemon ends with the command.
set -euo pipefail
printf vesmaro-e2e | gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null &
keyring=$!
trap 'kill $keyring 2>/dev/null' EXIT
for _ in $(seq 100); do
  dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner \
    string:org.freedesktop.secrets 2>/dev/null | grep -q true && break
  sleep 0.05
done
"$@"
