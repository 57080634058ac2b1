#!/usr/bin/env bash
# Start-up and memory of the window against an empty Qt window of the same
# size, and against the desktop calculators installed here, all in one run of
# the start-up bench (time from fork to the first painted window under a
# private Xvfb, and peak RSS).
# Usage: bench/startup.sh [BUILD_DIR] [RUNS]
#   BUILD_DIR: a Release build with -DTALLIVO_BUILD_BENCH=ON (default build-rel)
#   STARTUP_BENCH: the bench command (default ../shared/tools/startup-bench)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
build=${1:-build-rel}
runs=${2:-25}
bench=${STARTUP_BENCH:-../shared/tools/startup-bench}
[ -x "$bench" ] || { echo "startup bench not found: $bench (set STARTUP_BENCH)" >&2; exit 1; }

suite=$(mktemp)
trap 'rm -f "$suite"' EXIT
{
    echo "tallivo -- $PWD/$build/app/tallivo"
    echo "qt-floor -- $PWD/$build/bench/ui/tallivo_startup_floor --stay"
    echo "qt-floor-japanese-text -- $PWD/$build/bench/ui/tallivo_startup_floor --stay --text"
    for calc in speedcrunch galculator kcalc gnome-calculator qalculate-gtk; do
        command -v "$calc" >/dev/null && echo "$calc -- $(command -v "$calc")"
    done
} > "$suite"
"$bench" -n "$runs" -f "$suite"
