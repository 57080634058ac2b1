#!/usr/bin/env bash
# Peak memory of tallivo-cli writing the full table of a long payroll file in
# every format, against its totals-only run, in the same run.
# Usage: bench/cli/memory.sh [BUILD_DIR] [ROWS]
set -euo pipefail
build=${1:-build-rel}
rows=${2:-10000000}
cli=$build/cli/tallivo-cli
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

awk -v n="$rows" 'BEGIN { srand(7); print "氏名,支給額"; for (i = 0; i < n; i++) printf "社員%d,\"%d\"\n", i, int(rand() * 100000000) }' > "$work/payroll.csv"
echo "input: $rows rows, $(( $(stat -c %s "$work/payroll.csv") / 1000000 )) MB"
for args in "-t" "-f csv" "-f json" "-f text"; do
    /usr/bin/time -f "%M %e" -o "$work/time" "$cli" $args "$work/payroll.csv" > /dev/null 2> /dev/null
    read -r kib seconds < "$work/time"
    printf '%-8s %7.1f MiB  %6.2f s\n' "$args" "$(echo "$kib / 1024" | bc -l)" "$seconds"
done
