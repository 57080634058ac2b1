#!/usr/bin/env bash
# Times tallivo-cli on ten million generated rows against the floors and peers
# of the same run: `cat` (reading the file), a bare awk sum (no breakdown),
# awk doing the greedy breakdown, and a baseline build of tallivo-cli (main's,
# built the same way). Files: 氏名,支給額 in UTF-8 and in CP932, and one amount
# a line. Every figure is the median of ROUNDS runs (5 unless set), pinned to
# one core (CORE, 2 unless set); the peak memory is the median run's.
# Usage: bench/cli/run.sh BUILD_DIR [BASELINE_BUILD_DIR] [ROWS]
set -euo pipefail
build=${1:-build}
baseline=${2:-}
rows=${3:-10000000}
rounds=${ROUNDS:-5}
core=${CORE:-2}
cli=$build/cli/tallivo-cli
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Names as payroll packages write them (a surname, an ideographic space, a
# given name) and amounts up to the 99,999,999 limit.
awk -v n="$rows" 'BEGIN {
    srand(7)
    ns = split("佐藤 鈴木 高橋 田中 伊藤 渡辺 山本 中村 小林 加藤 吉田 山田 佐々木 山口 松本 井上 木村 林 斎藤 清水", s, " ")
    ng = split("太郎 花子 一郎 美咲 健太 陽子 大輔 由美 翔太 恵子 拓也 真由美 直樹 京子 翼 さくら", g, " ")
    print "氏名,支給額"
    for (i = 0; i < n; i++)
        printf "%s　%s,%d\n", s[int(rand() * ns) + 1], g[int(rand() * ng) + 1], int(rand() * 100000000)
}' > "$work/payroll.csv"
iconv -f UTF-8 -t CP932 "$work/payroll.csv" > "$work/payroll-cp932.csv"
awk -v n="$rows" 'BEGIN { srand(7); for (i = 0; i < n; i++) printf "%d\n", int(rand() * 100000000) }' > "$work/amounts.txt"
# The text table's own row count, a tenth of the others (as people read it).
head -n $((rows / 10 + 1)) "$work/payroll.csv" > "$work/payroll-tenth.csv"

# command... -> "seconds peak-KiB", the median of the rounds by time (the
# wall clock to the nanosecond; /usr/bin/time for the memory only)
measure() {
    local times=() start end
    for ((i = 0; i < rounds; i++)); do
        start=$(date +%s%N)
        /usr/bin/time -f "%M" -o "$work/time" taskset -c "$core" "$@" > /dev/null 2> /dev/null || true
        end=$(date +%s%N)
        times+=("$(echo "($end - $start) / 1000000000" | bc -l) $(cat "$work/time")")
    done
    printf '%s\n' "${times[@]}" | sort -n | sed -n "$(((rounds + 1) / 2))p"
}

breakdown='BEGIN { split("10000 5000 2000 1000 500 100 50 10 5 1", f) } NR > skip { r = $col; for (i = 1; i <= 10; i++) { c[i] += int(r / f[i]); r %= f[i] } } END { for (i = 1; i <= 10; i++) print f[i], c[i] }'

row() { # label file command...
    local label=$1 file=$2
    shift 2
    read -r seconds kib < <(measure "$@")
    local bytes
    bytes=$(stat -c %s "$file")
    printf '%-34s %8.3f s %8.0f MB/s %8.1f MiB\n' "$label" "$seconds" "$(echo "$bytes / 1000000 / $seconds" | bc -l)" "$(echo "$kib / 1024" | bc -l)"
}

sides="this"
if [ -n "$baseline" ]; then sides="baseline this"; fi
binaryOf() { if [ "$1" = baseline ]; then echo "$baseline/cli/tallivo-cli"; else echo "$cli"; fi; }

for file in payroll.csv payroll-cp932.csv amounts.txt; do
    path=$work/$file
    col=2
    skip=1
    if [ "$file" = amounts.txt ]; then col=1; skip=0; fi
    echo "== $file: $(wc -l < "$path") lines, $(($(stat -c %s "$path") / 1000000)) MB"
    row "cat" "$path" cat "$path"
    row "awk sum (no breakdown)" "$path" awk -F, "{ s += \$$col } END { print s }" "$path"
    row "awk breakdown" "$path" awk -F, -v col="$col" -v skip="$skip" "$breakdown" "$path"
    for side in $sides; do
        binary=$(binaryOf "$side")
        row "$side -t" "$path" "$binary" -t "$path"
        if [ "$file" != amounts.txt ]; then
            row "$side -f csv" "$path" "$binary" -f csv "$path"
            row "$side -f json" "$path" "$binary" -f json "$path"
        fi
    done
done

tenth=$work/payroll-tenth.csv
echo "== the text table: $(wc -l < "$tenth") lines of payroll.csv"
for side in $sides; do
    binary=$(binaryOf "$side")
    row "$side -t" "$tenth" "$binary" -t "$tenth"
    row "$side -f csv" "$tenth" "$binary" -f csv "$tenth"
    row "$side -f text" "$tenth" "$binary" -f text "$tenth"
done
