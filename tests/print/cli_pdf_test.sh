#!/usr/bin/env bash
# tallivo-cli -f pdf as users meet it: the three layouts and the paper sizes,
# the same figures as the other formats, no display needed, the file written
# whole or not at all, and no toolkit loaded for the other formats.
# Usage: cli_pdf_test.sh TALLIVO_CLI PAYROLL_FIXTURE
set -u
cli=${1:?usage: cli_pdf_test.sh TALLIVO_CLI PAYROLL_FIXTURE}
fixture=${2:?usage: cli_pdf_test.sh TALLIVO_CLI PAYROLL_FIXTURE}
failures=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
run() { # expected status, arguments...
    local want=$1
    shift
    "$cli" "$@" >"$work/out" 2>"$work/err"
    local got=$?
    [ "$got" -eq "$want" ] || { fail "tallivo-cli $*: exit status $got, expected $want"; cat "$work/err"; }
}
info() { pdfinfo "$1" 2>/dev/null | sed -n "s/^$2: *//p"; }

# The layouts, on A4 unless asked: 39 rows, 14 rows and 8 slips to a page.
for case in "table 8" "receipt 22" "slips 38"; do
    set -- $case
    run 0 -f pdf --layout="$1" --date=2027-01-25 -o "$work/$1.pdf" "$fixture"
    [ "$(info "$work/$1.pdf" Pages)" = "$2" ] || fail "$1: $(info "$work/$1.pdf" Pages) pages, not $2"
    info "$work/$1.pdf" Title | grep -qF "2027年1月25日支給" || fail "$1: title $(info "$work/$1.pdf" Title)"
done
for case in "A4 595 x 842" "B5 516 x 729" "A3 842 x 1191"; do
    set -- $case
    run 0 -f pdf --paper="$1" -o "$work/paper.pdf" "$fixture"
    size=$(pdfinfo "$work/paper.pdf" | awk '/^Page size:/ { printf "%.0f x %.0f", $3, $5 }')
    [ "$size" = "$2 x $4" ] || fail "--paper=$1 gave $size points"
done
pdffonts "$work/table.pdf" | awk 'NR > 2 && $0 != "" { if ($(NF-4) != "yes") bad = 1; if ($1 ~ /^IPA/) ipa = 1 }
    END { exit bad || !ipa }' || fail "the Japanese faces are not embedded: $(pdffonts "$work/table.pdf")"

# The same figures as the JSON report: the total, each denomination's count.
run 0 -f json -t "$fixture"
counts=$(sed -n 's/.*"counts": \[\([0-9,]*\)\].*/\1/p' "$work/out")
amount=$(sed -n 's/.*"amount": \([0-9]*\)}.*/\1/p' "$work/out")
total_line=$(pdftotext -layout "$work/table.pdf" - | awk '$1 == "合計" && NF == 13')
[ -n "$total_line" ] || fail "no total row in the 金種表"
read -r -a words <<<"$total_line"
[ "${words[1]//,/}" = "$amount" ] || fail "the 金種表's total ${words[1]} is not the JSON's $amount"
IFS=, read -r -a want_counts <<<"$counts"
for slot in $(seq 0 9); do
    [ "${words[$((slot + 2))]//,/}" = "${want_counts[$slot]}" ] ||
        fail "denomination $slot: ${words[$((slot + 2))]} in the PDF, ${want_counts[$slot]} in JSON"
done
text=$(pdftotext -layout "$work/receipt.pdf" -)
missing=$(tail -n +2 "$fixture" | cut -d, -f1 | while read -r name; do
    grep -qF -- "$name" <<<"$text" || echo "$name"
done)
[ -z "$missing" ] || fail "names missing from the receipt list: $missing"

# No display: the module takes the offscreen platform whatever is set.
env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$cli" -f pdf -o "$work/nodisplay.pdf" \
    "$fixture" 2>"$work/err" || fail "-f pdf without a display: $(cat "$work/err")"

# Wrong command lines are refused before anything is read or written.
run 2 -f pdf "$fixture"
grep -qF -- "-o FILE" "$work/err" || fail "-f pdf without -o does not say why"
run 2 --layout=table "$fixture"
run 2 -f pdf --layout=poster -o "$work/x.pdf" "$fixture"
run 2 -f pdf --date=2026-02-30 -o "$work/x.pdf" "$fixture"
run 2 -f pdf --paper=A5 -o "$work/x.pdf" "$fixture"
run 2 -f pdf -t -o "$work/x.pdf" "$fixture"
[ -e "$work/x.pdf" ] && fail "a refused command line wrote a file"

# Written whole or not at all: bad lines leave the earlier file, a folder
# that does not exist fails with the name.
printf 'earlier\n' >"$work/kept.pdf"
printf '氏名,支給額\n青木 葵,100\n石川 隆,abc\n' >"$work/bad.csv"
run 1 -f pdf -o "$work/kept.pdf" "$work/bad.csv"
[ "$(cat "$work/kept.pdf")" = earlier ] || fail "a failed run replaced the earlier file"
run 4 -f pdf -o "$work/no such folder/out.pdf" "$fixture"
grep -qF "no such folder/out.pdf" "$work/err" || fail "the failed write does not name the file: $(cat "$work/err")"
[ -z "$(find "$work" -maxdepth 1 -name '*.pdf.*')" ] || fail "temporary files left behind"

# The toolkit is loaded for a PDF and for nothing else.
LD_DEBUG=files "$cli" -t "$fixture" >/dev/null 2>"$work/loaded"
grep -q 'libQt6' "$work/loaded" && fail "tallivo-cli -t loads the toolkit"
LD_DEBUG=files "$cli" --version >/dev/null 2>"$work/loaded"
grep -q 'libQt6' "$work/loaded" && fail "tallivo-cli --version loads the toolkit"
LD_DEBUG=files "$cli" -f pdf -o "$work/y.pdf" "$fixture" >/dev/null 2>"$work/loaded"
grep -q 'libQt6Gui' "$work/loaded" || fail "-f pdf did not load the PDF writer's toolkit"

# Without its module the command still works, and says what -f pdf lacks.
cp "$cli" "$work/lone-cli"
"$work/lone-cli" -t "$fixture" >/dev/null 2>&1 || fail "the command needs its PDF module for -t"
"$work/lone-cli" -f pdf -o "$work/z.pdf" "$fixture" >/dev/null 2>"$work/err"
[ $? -eq 4 ] || fail "-f pdf without the module: not exit status 4"
grep -qF "no PDF writer" "$work/err" || fail "-f pdf without the module: $(cat "$work/err")"

[ "$failures" -eq 0 ] && echo "cli -f pdf: all checks passed"
exit "$failures"
