#!/usr/bin/env bash
# Start-up and memory of the main window, the sheet (--sheet) and the count
# window (--count) against the floors, and against the desktop calculators
# installed here, all in one run of the start-up bench (time from fork to the
# first painted window under a private Xvfb, and peak RSS). A second build
# given as BASELINE runs in the same run, each of its programs beside ours.
# A second run opens a payroll file of a million rows (as a file named on the
# command line): the first paint of the sheet (一括計算) and of its progress
# dialog (読み込み中), and the sheet "settled", showing the rows once nothing
# has changed for 2 s.
# Usage: bench/startup.sh [BUILD_DIR] [RUNS] [BASELINE_BUILD_DIR]
#   BUILD_DIR: a Release build with -DTALLIVO_BUILD_BENCH=ON (default build-rel)
#   LONG_RUNS: runs of the million rows (default 5)
#   STARTUP_BENCH: the bench command (default ../shared/tools/startup-bench)
# Run it on quiet cores where the machine is shared: taskset -c 2,3 bench/startup.sh
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
build=${1:-build-rel}
runs=${2:-25}
baseline=${3:-}
bench=${STARTUP_BENCH:-../shared/tools/startup-bench}
[ -x "$bench" ] || { echo "startup bench not found: $bench (set STARTUP_BENCH)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Settings, the autosave and the count log of their own, the same for every
# run: a kept sheet would ask to be restored.
mkdir -p "$work/home"
private="env HOME=$work/home XDG_CONFIG_HOME=$work/home/config XDG_DATA_HOME=$work/home/data"
python3 scripts/make-payroll-fixture.py 1000000 > "$work/payroll-1m.csv"

floor=$PWD/$build/bench/ui/tallivo_startup_floor
{
    for mode in "" --sheet --count; do
        label=tallivo${mode:+ $mode}
        echo "'$label' -- $private $PWD/$build/app/tallivo $mode"
        [ -n "$baseline" ] && echo "'$label (baseline)' -- $private $baseline/app/tallivo $mode"
    done
    echo "qt-floor -- $floor --stay"
    echo "qt-floor-japanese-text -- $floor --stay --text"
    echo "qt-floor-both-faces -- $floor --stay --faces"
    for calc in speedcrunch galculator kcalc gnome-calculator qalculate-gtk; do
        command -v "$calc" >/dev/null && echo "$calc -- $(command -v "$calc")"
    done
} > "$work/suite"
"$bench" -n "$runs" -f "$work/suite"

# The sheet's window, then the progress dialog over it.
{
    for window in 一括計算 読み込み中; do
        echo "'1M rows: $window' --name $window --" \
            "$private $PWD/$build/app/tallivo $work/payroll-1m.csv"
        [ -n "$baseline" ] && echo "'1M rows: $window (baseline)' --name $window --" \
            "$private $baseline/app/tallivo $work/payroll-1m.csv"
    done
} > "$work/long"
"$bench" -n "${LONG_RUNS:-5}" -t 30 -q 2000 -f "$work/long"
