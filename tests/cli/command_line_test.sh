#!/usr/bin/env bash
# The command as users meet it: exit statuses, standard output and error, the
# output file, standard input from a pipe.
set -u
cli=${1:?usage: command_line_test.sh TALLIVO_CLI FIXTURES VERSION}
fixtures=${2:?}
version=${3:?}
reading=$fixtures/reading
failures=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

source "$(dirname "${BASH_SOURCE[0]}")/../support/command_checks.sh"

check "help" 0 env LC_ALL=C "$cli" --help
out_has '--totals-only'
out_has 'Usage: tallivo-cli'
check "help in Japanese" 0 env -u LANGUAGE -u LC_MESSAGES LC_ALL=ja_JP.UTF-8 "$cli" --help
out_has '使い方: tallivo-cli'
out_has '合計だけを書きます'
check "version" 0 "$cli" --version
[ "$(cat "$work/out")" = "tallivo-cli $version" ] || fail "version says $(cat "$work/out")"
check "unknown option" 2 "$cli" --frobnicate
check "bad format" 2 "$cli" --format=xls
check "missing file" 3 "$cli" "$work/no-such-file"
check "a name column that is the amount column" 2 "$cli" --name-column=2 --amount-column=2 "$fixtures/payroll.csv"

check "bad lines fail" 1 "$cli" "$fixtures/bad.tsv"
out_empty "a partial table reached standard output"
err_has 'bad.tsv:3:' "line 3 not reported"

check "bad lines skipped on request" 0 "$cli" --skip-bad -t "$fixtures/bad.tsv"
err_has 'bad.tsv:4:' "skipped line not listed"
out_has '1,000' "good line missing from the totals"
out_matches '^読み飛ばした行 +3$' "the report does not say how many lines were left out"

check "standard input" 0 sh -c "printf '5000\n5000\n' | '$cli' -f json -t"
out_has '"counts": [0,2,0' "two 5,000 yen amounts are not two notes"

check "cp932 chosen explicitly" 0 "$cli" -e cp932 -t "$fixtures/payroll-cp932.csv"
out_has '673,615' "CP932 total"

# The faults a payroll file used to be read with, each with its right reading.
check "a numeric first column is a name" 0 "$cli" -f csv "$reading/numeric-first-column.csv"
out_has '101,5000,0,1,'
check "an unquoted grouped amount is a bad line" 1 "$cli" "$reading/unquoted-grouping.csv"
err_has 'unquoted-grouping.csv:2: ほかの行より列が多い行'
check "an empty field keeps its column" 0 "$cli" --amount-column=3 -f csv "$reading/empty-field.csv"
out_has '12,3400,'
check "a first line without a title is no header" 1 "$cli" "$reading/unreadable-first-line.csv"
err_has 'unreadable-first-line.csv:1: 金額として読めない行: 田中,未定'
check "a total row is refused" 1 "$cli" "$reading/total-row.csv"
err_has '--skip-total-rows'
check "a total row read past on request" 0 "$cli" --skip-total-rows -t -f csv "$reading/total-row.csv"
out_has '合計金額,3000,'
check "a stray byte in UTF-8 spoils its line only" 1 "$cli" "$reading/utf8-stray-byte.csv"
err_has 'utf8-stray-byte.csv:4: 文字コードが UTF-8 として読めない行'
check "CP932 past the first mebibyte, through a pipe" 0 sh -c "cat '$reading/cp932-after-a-mebibyte.csv' | '$cli' -f csv | tail -n 4"
out_has 'ソ表能,1000,'
check "UTF-16 Unicode text" 0 "$cli" -f csv "$reading/unicode-text-utf16le.txt"
out_has '佐藤 花子,2500,'
check "a quoted line break is one record" 1 "$cli" "$reading/quoted-line-break.csv"
err_has 'quoted-line-break.csv:4: 金額として読めない行'
check "carriage returns end lines" 0 "$cli" -t -f csv "$reading/cr-line-ends.csv"
out_has '合計金額,3000,'
check "commas only between thousands" 1 "$cli" "$reading/strict-grouping.txt"
err_has 'strict-grouping.txt:2: 金額として読めない行: 1,0005'
check "several name columns" 0 "$cli" --name-column=1,2 -f csv "$reading/several-name-columns.csv"
out_has '社員番号,氏名,金額,'
out_has '101,山田,5000,'
check "lines above the table are named" 0 "$cli" -t "$reading/title-lines.csv"
err_has 'title-lines.csv:1: 表の上の行として読み飛ばしました'
check "formulas and escapes in names" 0 "$cli" -f csv "$reading/hostile-names.csv"
out_has "\"'=HYPERLINK("
out_has "'+81-3-1234,2000,"
check "control characters shown escaped" 0 "$cli" "$reading/hostile-names.csv"
out_has '\x1B[31m赤\x1B[0m'
grep -q $'\x1b' "$work/out" && fail "an escape character reached the terminal"

check "the expected total holds" 0 "$cli" --expect-total=673,615 --expect-count=5 -t "$fixtures/payroll.csv"
out_matches '^人数 +5$'
check "a total other than expected" 5 "$cli" --expect-total=673,000 "$fixtures/payroll.csv"
out_empty
err_has '673,615'
check "a count other than expected" 5 "$cli" --expect-count=6 "$fixtures/payroll.csv"

check "CP932 output" 0 "$cli" -f csv --output-encoding=cp932 "$reading/cp932-names.csv"
cmp -s <(head -c 10 "$work/out") <(printf '\x8e\x81\x96\xbc,\x8b\xe0\x8a\x7a,') || fail "CP932 header not written in CP932"
printf '氏名,支給額\n김,1000\n' > "$work/hangul.csv"
check "a name CP932 cannot hold" 4 "$cli" --output-encoding=cp932 "$work/hangul.csv"
err_has 'hangul.csv:2: CP932 で書けない文字「김」（U+AE40）を含む名前: 김'
out_empty "a partial table in CP932 reached standard output"

# Denomination wishes and a limited stock.
printf '6000\n' > "$work/six-thousand.txt"
printf '5000,1\n2000,3\n' > "$work/safe.txt"
check "a stock without 1,000s pays 6,000 in 2,000s" 0 "$cli" -f csv --stock="$work/safe.txt" "$work/six-thousand.txt"
out_has ',6000,0,0,3,0,0,0,0,0,0,0,3'
printf '8000\n' > "$work/eight-thousand.txt"
check "without 1,000s and 500s, 8,000 is four 2,000s" 0 "$cli" -f csv --exclude=1000,500 "$work/eight-thousand.txt"
out_has ',8000,0,0,4,0,0,0,0,0,0,0,4'
printf '氏名,支給額,金種指定\n山田,8000,"exclude=1000,500"\n佐藤,5000,\n' > "$work/rules.csv"
check "each row's own rule" 0 "$cli" -f csv --rule-column=3 "$work/rules.csv"
out_has '山田,8000,0,0,4,'
out_has '佐藤,5000,0,1,'
printf '氏名,支給額,金種指定\n鈴木,3000,exclude=9999\n' > "$work/bad-rule.csv"
check "a rule cell that is no rule" 1 "$cli" --rule-column=3 "$work/bad-rule.csv"
err_has 'bad-rule.csv:2: 金種指定として読めない行'
out_empty
check "a rule option that is no rule" 2 "$cli" --exclude=7 "$work/six-thousand.txt"
printf '10000,x\n' > "$work/bad-stock.txt"
check "a stock file with a bad line" 2 "$cli" --stock="$work/bad-stock.txt" "$work/six-thousand.txt"
err_has 'bad-stock.txt:1: 枚数として読めません'
printf '5000\n5000\n5000\n' > "$work/three-fives.txt"
printf '5000,1\n1000,3\n' > "$work/small-safe.txt"
printf '1-10 = 0\n11- = 550\n' > "$work/fees.txt"
check "a stock that runs short: the bank order is what it lacks" 0 "$cli" -t -b -f json --stock="$work/small-safe.txt" --fee-profile="$work/fees.txt" "$work/three-fives.txt"
out_has '"rowsShortOfStock": 2'
out_has '"pieces": 2, "fee": 0'
err_has 'three-fives.txt:3: 残りの在庫では払えません: 在庫が足りません: 五千円 1 枚'

# Exports as packages write them: the envelope's column, said on standard error.
exports=$fixtures/exports
check "gross and net: the net pay, its total line passed over" 0 "$cli" -t -f json --skip-total-rows "$exports/gross-net.csv"
out_has '"amount": 573163'
err_has 'gross-net.csv: 支給額として読む列: 14 列目「差引支給額」'
err_has 'gross-net.csv:7: 合計の行として読み飛ばしました'
check "gross and net: the total line refused" 1 "$cli" -t "$exports/gross-net.csv"
err_has 'gross-net.csv:7: 合計の行 (「合計」)。--skip-total-rows'
check "two amounts, neither plainly the envelope's" 2 "$cli" "$exports/two-amount-titles.csv"
err_has '--amount-column=N'
out_empty
check "a pay day and head counts without a header" 1 "$cli" "$exports/title-trailer-no-header.csv"
err_has 'title-trailer-no-header.csv:1: 日付の行'
err_has 'title-trailer-no-header.csv:5: 人数の行'

# Every row that takes a piece from the bank is told, with why: here 2,500 yen
# without notes from twenty-five 100 yen coins takes a 500 yen coin.
printf '2500\n' > "$work/2500.txt"
printf '100,25\n' > "$work/hundreds.txt"
check "a row kept to the coin limit takes from the bank" 0 "$cli" -b -f json --exclude=10000,5000,2000,1000 --stock="$work/hundreds.txt" "$work/2500.txt"
out_has '"fromBank": [0,0,0,0,1,0,0,0,0,0], "bankReason": "coinLimit"'
out_has '"rowsShortOfStock": 1, "rowsKeptToTheCoinLimit": 1'
err_has '2500.txt:1: 硬貨 20 枚の上限を守るため、銀行から取り寄せます'
check "the text report names the reason" 0 "$cli" --exclude=10000,5000,2000,1000 --stock="$work/hundreds.txt" "$work/2500.txt"
out_has '硬貨 20 枚の上限を守るため'
out_matches '^うち硬貨 20 枚の上限を守るため +1$'

# A counted drawer is a stock: the count's header, names and "=" read.
check "a count file as the stock" 0 "$cli" -t -f json --stock="$fixtures/count/drawer.csv" "$work/three-fives.txt"
err_has 'drawer.csv:1: 見出し行として読み飛ばしました'
out_has '"rowsShortOfStock": 0'
printf '五千円=1\n千円 = 3枚\n' > "$work/named-safe.txt"
check "denominations by name, counts after =" 0 "$cli" -t -f json --stock="$work/named-safe.txt" "$work/three-fives.txt"
out_has '"rowsShortOfStock": 2'

echo "the old report" > "$work/report.csv"
check "a failed run leaves the output file alone" 1 "$cli" -o "$work/report.csv" "$fixtures/bad.tsv"
[ "$(cat "$work/report.csv")" = "the old report" ] || fail "the old output file was touched"
check "a run that succeeds replaces it" 0 "$cli" -f csv -o "$work/report.csv" "$fixtures/payroll.csv"
out_empty
grep -q '673615' "$work/report.csv" || fail "the new report was not written"
ls "$work" | grep -q 'report.csv.tmp' && fail "a temporary file was left behind"
check "an output folder that does not exist" 4 "$cli" -o "$work/no/such/dir/x.csv" "$fixtures/payroll.csv"

# Standard input and output carry bytes as they are: CRLF stays CRLF, and a
# Ctrl+Z byte ends nothing (Windows' text mode would do both).
check "csv output" 0 "$cli" -f csv "$fixtures/payroll.csv"
lines=$(wc -l <"$work/out")
[ "$lines" -gt 1 ] && [ "$(grep -c $'[^\r]\r$' "$work/out")" -eq "$lines" ] ||
    { echo "FAIL: csv lines do not all end in one CR and LF"; failures=$((failures + 1)); }
check "a Ctrl+Z byte in the input is a bad line, not the end" 1 sh -c "printf '100\n200\n\032300\n' | '$cli' -t"
grep -q '(stdin):3:' "$work/err" || { echo "FAIL: line 3 after a Ctrl+Z not read"; failures=$((failures + 1)); }

# Japanese names in the folder and the file.
mkdir "$work/給与データ"
cp "$fixtures/payroll.csv" "$work/給与データ/給与.csv"
check "a Japanese file name" 0 "$cli" -t "$work/給与データ/給与.csv"
mv "$work/out" "$work/out-japanese"
check "the same file by its fixture name" 0 "$cli" -t "$fixtures/payroll.csv"
cmp -s "$work/out" "$work/out-japanese" || { echo "FAIL: the Japanese-named copy reads differently"; failures=$((failures + 1)); }
check "a missing Japanese file name" 3 "$cli" "$work/給与データ/無い.csv"
grep -q '給与データ/無い.csv' "$work/err" || { echo "FAIL: the missing file is not named: $(cat "$work/err")"; failures=$((failures + 1)); }

if [ -w /dev/full ]; then
    check "a full disk is a failed output, not an unreadable input" 4 sh -c "'$cli' '$fixtures/payroll.csv' > /dev/full"
    err_has 'standard output' "the write failure is not told"
    check "help to a full disk fails too" 4 sh -c "'$cli' --help > /dev/full"
fi

if [ "$failures" -eq 0 ]; then echo "command line: all checks passed"; fi
exit "$failures"
