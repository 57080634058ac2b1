#!/usr/bin/env bash
# The 金種表 of 10,000 rows as a PDF (plain, and grouped by department with a
# 社員番号 column), by two builds in the same run: main's and a branch's,
# say. Each build's benchmarks run in turn, ROUNDS times; the figure is the
# median of the rounds' medians. With --instructions, callgrind also counts
# the instructions of writing one PDF (the writePdf call), which a shared
# machine does not move. Pin it to a quiet core: taskset -c N bench/print/run.sh ...
# Usage: bench/print/run.sh [--instructions] BASE_BUILD BUILD [ROUNDS]
set -euo pipefail
instructions=no
if [ "${1:-}" = --instructions ]; then
    instructions=yes
    shift
fi
base=${1:?usage: run.sh [--instructions] BASE_BUILD BUILD [ROUNDS]}
build=${2:?usage: run.sh [--instructions] BASE_BUILD BUILD [ROUNDS]}
rounds=${3:-5}
filter='BM_Pdf/table/10000|BM_PdfGrouped/10000'
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

bench() { echo "$1/bench/print/tallivo_print_bench"; }
for dir in "$base" "$build"; do
    [ -x "$(bench "$dir")" ] || { echo "no $(bench "$dir"): build with -DTALLIVO_BUILD_BENCH=ON" >&2; exit 1; }
done

# name,median ms[,file bytes] for each benchmark, from the CSV of one run.
medians() {
    "$(bench "$1")" --benchmark_filter="$filter" --benchmark_repetitions=5 \
        --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null |
        awk -F, 'NR == 1 { for (i = 1; i <= NF; i++) { gsub(/"/, "", $i); col[$i] = i }; next }
                 $1 ~ /_median"$/ { name = $1; gsub(/"|_median/, "", name)
                                    size = ("file_bytes" in col) ? sprintf("%d", $col["file_bytes"]) : "-"
                                    print name "," $col["real_time"] "," size }'
}

for round in $(seq "$rounds"); do
    medians "$base" | sed 's/^/base,/' >> "$work/times"
    medians "$build" | sed 's/^/build,/' >> "$work/times"
done

printf '%-22s %12s %12s %7s %14s %14s\n' benchmark "base ms" "build ms" ratio "base bytes" "build bytes"
for name in $(cut -d, -f2 "$work/times" | sort -u); do
    median() { grep "^$1,$name," "$work/times" | cut -d, -f3 | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
    size() { grep "^$1,$name," "$work/times" | cut -d, -f4 | tail -n 1; }
    b=$(median base)
    n=$(median build)
    printf '%-22s %12.1f %12.1f %7.2f %14s %14s\n' "$name" "$b" "$n" "$(awk -v a="$n" -v b="$b" 'BEGIN { print a / b }')" "$(size base)" "$(size build)"
done

if [ "$instructions" = yes ]; then
    command -v valgrind > /dev/null || { echo "--instructions needs valgrind" >&2; exit 1; }
    count() { # build, benchmark -> instructions in writePdf
        valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.out" \
            '--toggle-collect=tallivo::print::writePdf(QString const&, tallivo::print::PagedDocument&*' \
            "$(bench "$1")" --benchmark_filter="$2" --benchmark_min_time=0.01 2>&1 |
            awk '/Collected :/ { print $NF }'
    }
    printf '\n%-22s %14s %14s %7s\n' "instructions (one PDF)" base build ratio
    for name in BM_Pdf/table/10000 BM_PdfGrouped/10000; do
        b=$(count "$base" "$name")
        n=$(count "$build" "$name")
        printf '%-22s %14s %14s %7.2f\n' "$name" "$b" "$n" "$(awk -v a="$n" -v b="$b" 'BEGIN { print a / b }')"
    done
fi
