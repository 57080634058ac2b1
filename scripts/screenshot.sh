#!/usr/bin/env bash
# Starts the program on a private Xvfb and saves a PNG of the whole screen.
# Usage: scripts/screenshot.sh OUT.png [PROGRAM] [-- xdotool steps, one per argument]
# Needs Debian's xvfb, xdotool and imagemagick.
set -euo pipefail
out=${1:?usage: screenshot.sh OUT.png [PROGRAM] [STEP...]}
program=${2:-build/app/tallivo}
shift $(( $# >= 2 ? 2 : 1 ))
display=:$(( 90 + RANDOM % 9 ))
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $pid 2>/dev/null; kill $xvfb 2>/dev/null' EXIT
sleep 0.5
DISPLAY=$display "$program" &
pid=$!
sleep 1.5
for step in "$@"; do
    # Each step is an xdotool command line, e.g. "type 12345" or "key Return".
    DISPLAY=$display xdotool $step
    sleep 0.3
done
DISPLAY=$display import -window root "$out"
echo "saved $out"
