#!/usr/bin/env bash
# Runs a command on the X11 platform against a private Xvfb, which it starts
# and stops itself. Usage: under_xvfb.sh COMMAND [ARGS...]
set -u
# Xvfb takes the first free display itself and says which (-displayfd): two
# tests started at once never share one.
number=$(mktemp)
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$number" >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; rm -f "$number"' EXIT
display=
for _ in $(seq 1 200); do
    display=$(tr -dc 0-9 <"$number")
    [ -n "$display" ] && grep -q $'\n' "$number" && break
    kill -0 "$xvfb" 2>/dev/null || { echo "Xvfb did not start" >&2; exit 1; }
    sleep 0.05
done
[ -n "$display" ] || { echo "Xvfb named no display" >&2; exit 1; }
# No session bus: nothing is launched behind the test's back.
DISPLAY=":$display" QT_QPA_PLATFORM=xcb DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent "$@"
