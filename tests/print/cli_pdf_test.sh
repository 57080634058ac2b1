#!/usr/bin/env bash
# tallivo-cli -f pdf as users meet it: the layouts and the paper sizes, the
# same figures as the other formats, what every page says, departments from
# the columns named, no display needed, the file written whole or not at all,
# and no toolkit loaded for the other formats.
# Usage: cli_pdf_test.sh TALLIVO_CLI PAYROLL_FIXTURE DEPARTMENTS_FIXTURE
set -u
usage="usage: cli_pdf_test.sh TALLIVO_CLI PAYROLL_FIXTURE DEPARTMENTS_FIXTURE"
cli=${1:?$usage}
fixture=${2:?$usage}
departments=${3:?$usage}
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

# The layouts, on A4 unless asked: 39 rows, 20 rows, 8 slips and one
# envelope (長形3号) to a page.
for case in "table 9" "receipt 16" "slips 38" "envelope 300"; do
    set -- $case
    run 0 -f pdf --layout="$1" --date=2027-01-25 -o "$work/$1.pdf" "$fixture"
    [ "$(info "$work/$1.pdf" Pages)" = "$2" ] || fail "$1: $(info "$work/$1.pdf" Pages) pages, not $2"
    info "$work/$1.pdf" Title | grep -qF "2027年1月25日支給" || fail "$1: title $(info "$work/$1.pdf" Title)"
done
for case in "A4 portrait 595 x 842" "B5 portrait 516 x 729" "A3 portrait 842 x 1191" \
    "A4 landscape 842 x 595" "A3 landscape 1191 x 842"; do
    set -- $case
    run 0 -f pdf --paper="$1" --orientation="$2" -o "$work/paper.pdf" "$fixture"
    size=$(pdfinfo "$work/paper.pdf" | awk '/^Page size:/ { printf "%.0f x %.0f", $3, $5 }')
    [ "$size" = "$3 x $5" ] || fail "--paper=$1 --orientation=$2 gave $size points"
done
# The envelopes, in millimetres.
for case in "kaku8 119 197" "naga3 120 235" "naga4 90 205"; do
    set -- $case
    run 0 -f pdf --layout=envelope --paper="$1" -o "$work/envelope.pdf" "$fixture"
    size=$(pdfinfo "$work/envelope.pdf" | awk '/^Page size:/ { printf "%.0f x %.0f", $3 / 72 * 25.4, $5 / 72 * 25.4 }')
    [ "$size" = "$2 x $3" ] || fail "--paper=$1: the envelope is $size mm"
done

# What every page says: the company, the period and title, the stamp boxes
# asked for, "n / N".
run 0 -f pdf --company=株式会社タリボ商事 --title=賞与 --period=2026-12 --stamps=担当,課長,部長 \
    --date=2026-12-10 -o "$work/header.pdf" "$fixture"
pages=$(info "$work/header.pdf" Pages)
for page in $(seq 1 "$pages"); do
    text=$(pdftotext -layout -f "$page" -l "$page" "$work/header.pdf" -)
    for expected in 株式会社タリボ商事 "2026年12月分 賞与" 担当 課長 部長 "2026年12月10日" "$page / $pages"; do
        grep -qF -- "$expected" <<<"$text" || fail "page $page of $pages lacks '$expected'"
    done
    grep -qF 承認 <<<"$text" && fail "page $page has the default stamp 承認 too"
done

# Departments from the columns named: each one's subtotal as awk sums the
# file, its rows together, and the 社員番号 on each row.
run 0 -f pdf --name-column=2 --amount-column=4 --id-column=1 --group-by=3 \
    -o "$work/grouped.pdf" "$departments"
text=$(pdftotext -layout "$work/grouped.pdf" -)
sums=$(tail -n +2 "$departments" | awk -F, -f "$(dirname "$0")/department_sums.awk")
[ "$(wc -l <<<"$sums")" = 4 ] || fail "the fixture's departments: $sums"
while read -r department people amount; do
    grep -qE -- "$department 計（${people}名） +$amount " <<<"$text" ||
        fail "no subtotal '$department 計（${people}名） $amount'"
done <<<"$sums"
grep -qE '^ *1 +010001 +小林 誠 +営業部 +515,710 ' <<<"$text" || fail "the first row lacks its 社員番号 or 所属"
order=$(awk '$1 ~ /^[0-9]+$/ && $2 ~ /^0100/' <<<"$text" |
    grep -oE '営業部|総務部|製造部|経理部' | uniq | tr '\n' ' ')
[ "$order" = "営業部 製造部 総務部 経理部 " ] || fail "the departments are not each together: $order"
grep -qF 所属別集計 <<<"$text" || fail "no department summary"
# The same by the header's titles alone: 社員番号 and 所属 found by name.
run 0 -f pdf --group-by=所属 -o "$work/titled.pdf" "$departments"
[ "$(pdftotext -layout "$work/titled.pdf" -)" = "$text" ] ||
    fail "--group-by=所属 by the titles is not the PDF the column numbers give"
run 0 -f pdf --layout=receipt --name-column=2 --amount-column=4 --group-by=3 --page-per-group \
    -o "$work/receipt-groups.pdf" "$departments"
for page in $(seq 1 "$(info "$work/receipt-groups.pdf" Pages)"); do
    found=$(pdftotext -layout -f "$page" -l "$page" "$work/receipt-groups.pdf" - |
        grep -oE ' (営業部|総務部|製造部|経理部) +[0-9,]+ +月' | awk '{ print $1 }' | sort -u | wc -l)
    [ "$found" -le 1 ] || fail "page $page of the receipt list holds $found departments"
done
pdffonts "$work/table.pdf" | awk 'NR > 2 && $0 != "" { if ($(NF-4) != "yes") bad = 1; if ($1 ~ /^IPA/) ipa = 1 }
    END { exit bad || !ipa }' || fail "the Japanese faces are not embedded: $(pdffonts "$work/table.pdf")"

# The same figures as the JSON report: the total, each denomination's count.
run 0 -f json -t "$fixture"
counts=$(sed -n 's/.*"counts": \[\([0-9,]*\)\].*/\1/p' "$work/out")
amount=$(sed -n 's/.*"amount": \([0-9]*\)}.*/\1/p' "$work/out")
total_line=$(pdftotext -layout "$work/table.pdf" - | awk '$1 == "合計" && NF == 13')
[ "$(wc -l <<<"$total_line")" = 1 ] || fail "not one total row: $total_line"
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
run 2 --company=x "$fixture"
run 2 -f pdf --paper=kaku8 -o "$work/x.pdf" "$fixture"
run 2 -f pdf --layout=envelope --paper=A4 -o "$work/x.pdf" "$fixture"
run 2 -f pdf --layout=envelope --orientation=landscape -o "$work/x.pdf" "$fixture"
run 2 -f pdf --orientation=sideways -o "$work/x.pdf" "$fixture"
run 2 -f pdf --stamps=一,二,三,四,五 -o "$work/x.pdf" "$fixture"
run 2 -f pdf --group-by=所属 -o "$work/x.pdf" "$fixture"
grep -qF -- "--group-column" "$work/err" || fail "--group-by=所属 without a column does not say what to give"
run 2 -f pdf --page-per-group -o "$work/x.pdf" "$fixture"
run 2 -f pdf --id-column=3 --group-column=3 -o "$work/x.pdf" "$fixture"
# A column the file does not have is named, not printed as empty cells.
run 2 -f pdf --id-column=7 --name-column=2 --amount-column=4 -o "$work/x.pdf" "$departments"
grep -qF -- "--id-column=7: the file has 4 columns" "$work/err" || fail "a missing column: $(cat "$work/err")"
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
