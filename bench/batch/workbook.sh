#!/usr/bin/env bash
# Reading 100,000 payroll rows from a workbook against the same list as CSV,
# in the same run: the workbook made by LibreOffice from the CSV (shared
# strings, as Excel writes them), the reader's bench on both, and
# tallivo-cli -t on both with its peak memory.
# With BASELINE_BUILD, that build's tallivo-cli -t is timed on both too (an
# earlier version of the reader, in the same run).
# Usage: bench/batch/workbook.sh [BUILD_DIR] [ROWS] [BASELINE_BUILD]
set -euo pipefail
build=${1:-build}
rows=${2:-100000}
baseline=${3:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

awk -v n="$rows" 'BEGIN { srand(7); print "社員番号,氏名,所属,支給額"
    for (i = 1; i <= n; i++) printf "E%06d,社員 %d,第%d営業部,%d\n", i, i, i % 40, int(rand() * 1000000) }' \
    >"$work/payroll.csv"
HOME=$work/profile soffice --headless --infilter=CSV:44,34,76 --calc --convert-to xlsx \
    --outdir "$work" "$work/payroll.csv" >/dev/null 2>&1
printf 'CSV %.1f MB, workbook %.1f MB\n' "$(($(stat -c %s "$work/payroll.csv") / 100000))e-1" \
    "$(($(stat -c %s "$work/payroll.xlsx") / 100000))e-1"

TALLIVO_BENCH_CSV=$work/payroll.csv TALLIVO_BENCH_XLSX=$work/payroll.xlsx \
    "$build/bench/batch/tallivo_workbook_bench" --benchmark_repetitions=5 \
    --benchmark_report_aggregates_only=true

best() { # command... -> best of five: seconds and peak KiB
    local best="" line
    for _ in 1 2 3 4 5; do
        /usr/bin/time -o "$work/time" -f '%e %M' "$@" >/dev/null 2>&1
        line=$(tail -n 1 "$work/time")
        if [ -z "$best" ] || awk -v a="${line% *}" -v b="${best% *}" 'BEGIN { exit !(a < b) }'; then
            best=$line
        fi
    done
    echo "$best"
}
csv=$(best "$build/cli/tallivo-cli" -t "$work/payroll.csv")
xlsx=$(best "$build/cli/tallivo-cli" -t "$work/payroll.xlsx")
if [ -n "$baseline" ]; then
    base_csv=$(best "$baseline/cli/tallivo-cli" -t "$work/payroll.csv")
    base_xlsx=$(best "$baseline/cli/tallivo-cli" -t "$work/payroll.xlsx")
    awk -v c="$base_csv" -v x="$base_xlsx" 'BEGIN {
        split(c, a, " "); split(x, b, " ")
        printf "baseline tallivo-cli -t, CSV:      %.2f s, %.1f MiB\n", a[1], a[2] / 1024
        printf "baseline tallivo-cli -t, workbook: %.2f s, %.1f MiB\n", b[1], b[2] / 1024
    }'
fi
awk -v c="$csv" -v x="$xlsx" 'BEGIN {
    split(c, a, " "); split(x, b, " ")
    printf "tallivo-cli -t, CSV:      %.2f s, %.1f MiB\n", a[1], a[2] / 1024
    printf "tallivo-cli -t, workbook: %.2f s, %.1f MiB\n", b[1], b[2] / 1024
    printf "ratio: %.1f x the time, %.1f x the memory\n", b[1] / a[1], b[2] / a[2]
}'
