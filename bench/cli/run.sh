#!/usr/bin/env bash
# Times tallivo-cli in totals-only mode on ten million generated amounts,
# against one line of awk doing the same greedy breakdown, in the same run.
# Usage: bench/cli/run.sh [BUILD_DIR] [LINES]
set -euo pipefail
build=${1:-build}
lines=${2:-10000000}
cli=$build/cli/tallivo-cli
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

awk -v n="$lines" 'BEGIN { srand(7); for (i = 0; i < n; i++) printf "%d\n", int(rand() * 100000000) }' > "$work/amounts.txt"
bytes=$(stat -c %s "$work/amounts.txt")

seconds() { # command... -> best of three wall times
    local best="" t
    for _ in 1 2 3; do
        t=$( { /usr/bin/time -f %e "$@" > /dev/null; } 2>&1 | tail -n 1)
        if [ -z "$best" ] || awk -v a="$t" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$t; fi
    done
    echo "$best"
}

cli_s=$(seconds "$cli" -t "$work/amounts.txt")
awk_s=$(seconds awk 'BEGIN { split("10000 5000 2000 1000 500 100 50 10 5 1", f) } { r = $1; for (i = 1; i <= 10; i++) { c[i] += int(r / f[i]); r %= f[i] } } END { for (i = 1; i <= 10; i++) print f[i], c[i] }' "$work/amounts.txt")

awk -v b="$bytes" -v n="$lines" -v c="$cli_s" -v a="$awk_s" 'BEGIN {
    printf "input: %d lines, %.1f MB\n", n, b / 1e6
    printf "tallivo-cli -t: %.2f s, %.0f MB/s\n", c, b / 1e6 / c
    printf "awk one-liner:  %.2f s, %.0f MB/s\n", a, b / 1e6 / a
    printf "ratio: tallivo-cli is %.1f x faster\n", a / c
}'
