#!/usr/bin/env bash
# Peak memory of the payroll sheet holding a long list, against the empty
# sheet, in the same run, on a private Xvfb as the program runs on a desktop.
# Usage: bench/sheet/memory.sh [BUILD_DIR] [ROWS]
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
build=${1:-build-rel}
rows=${2:-100000}
probe=$build/bench/sheet/tallivo_sheet_probe
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config

python3 scripts/make-payroll-fixture.py "$rows" > "$work/payroll.csv"
echo "input: $rows rows, $(( $(stat -c %s "$work/payroll.csv") / 1000 )) kB"
measure() { # label, probe arguments...
    local label=$1 best="" kib
    shift
    for _ in 1 2 3; do
        tests/support/under_xvfb.sh /usr/bin/time -f %M -o "$work/time" "$probe" "$@" 2>/dev/null
        kib=$(tail -n 1 "$work/time")
        if [ -z "$best" ] || [ "$kib" -lt "$best" ]; then best=$kib; fi
    done
    awk -v l="$label" -v k="$best" 'BEGIN { printf "%-22s %7.1f MiB\n", l, k / 1024 }'
}
measure "empty sheet (floor)"
measure "$rows rows" "$work/payroll.csv"
