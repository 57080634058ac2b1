#!/usr/bin/env bash
# Who is paid in cash: a 支払区分 column, a split in columns or by a rule, as
# the command reads them, with the figures worked out from the export alone
# (make_cash_fixture.py --expected) and the PDF read back by poppler.
set -u
cli=${1:?usage: payment_command_test.sh TALLIVO_CLI FIXTURES WORKBOOK_DUMP [pdf]}
fixtures=${2:?}
dump=${3:?}
pdf=${4:-}
export300=$fixtures/payroll-cash-300.csv
failures=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

source "$(dirname "${BASH_SOURCE[0]}")/../support/command_checks.sh"

# What the 300-person export must give, from its cells alone.
read -r envelopes cash transfers transfer none counts < <(
    python3 "$fixtures/make_cash_fixture.py" --expected <"$export300" | paste -sd' ')
grouped() { printf "%'d" "$1" | LC_ALL=C.UTF-8 sed ':a;s/\B[0-9]\{3\}\>/,&/;ta'; }

check "40 in cash, 260 by transfer with the remainder below 1,000 yen in cash" 0 \
    "$cli" -f json -t --cash-part=below:1000 "$export300"
out_has "\"rows\": $envelopes, \"counts\": [$counts]" "the envelopes' pieces are not the export's"
out_has "\"amount\": $cash" "the cash total is not the remainders and the cash rows"
out_has "\"payments\": {\"people\": 300, \"envelopes\": $envelopes, \"cash\": $cash, \"byTransfer\": $transfers, \"transfer\": $transfer, \"split\": $((envelopes - 40)), \"noEnvelope\": $none, \"wayCash\": 40, \"wayTransfer\": 260}"
err_has '支払区分の列は 4 列目「支払区分」' "the note does not name the 支払区分 column"
err_has '振込の行は 千円未満の端数を現金、残りを振込' "the note does not say how the cash part is made"
err_has "現金 $envelopes 人" "the note does not count the rows taken as cash"

check "without a rule the transfers are whole: 40 envelopes" 0 "$cli" -f json "$export300"
out_has '"envelopes": 40,' "not 40 envelopes"
out_has '"noEnvelope": 260,'
# Nobody is dropped without a word: every transfer is listed by name.
[ "$(grep -c '"transfer": [0-9]*}' "$work/out")" -eq 260 ] || fail "the 260 transfers are not listed"
out_has '{"name": "小林 誠", "id": "010001", "line": 2, "transfer": 515710}'

check "the text report's footer" 0 "$cli" --cash-part=below:1000 "$export300"
out_matches "^人数 +$envelopes\$"
out_matches '^支払区分が現金の人 +40$'
out_matches '^振込の人 +260$'
out_matches "^振込額の合計 +$(grouped "$transfer")\$"
out_matches "^現金なし \\(封筒なし\\) +$none\$"
# The 金種表 holds the envelopes only, between the rule under its header and
# the one over its totals.
[ "$(awk '/^-+$/ { rules++; next } rules == 1' "$work/out" | wc -l)" -eq "$envelopes" ] ||
    fail "the table does not hold one row per envelope"
grep -q '^小林 誠 ' "$work/out" || fail "a transfer's remainder has no row"

check "the CSV's footer" 0 "$cli" -f csv --cash-part=below:1000 "$export300"
grep -q "^振込の人,260"$'\r'"\$" "$work/out" || fail "the CSV does not count the transfers"
grep -q "^現金なし (封筒なし),$none"$'\r'"\$" "$work/out" || fail "the CSV does not count those without an envelope"

check "the workbook's footer" 0 "$cli" -f xlsx -o "$work/cash.xlsx" --cash-part=below:1000 "$export300"
check "the workbook read back" 0 "$dump" "$work/cash.xlsx"
out_has "t:振込額の合計"$'\t'"n:$transfer"

# Exports as payroll packages write them, each with its exact cash or refusal.
printf '氏名,"支払区分(0:現金,1:振込)",差引支給額\r\n山田,0,214907\r\n佐藤,1,191628\r\n' >"$work/codes.csv"
check "codes with their legend in the header" 0 "$cli" -f json -t "$work/codes.csv"
out_has '"amount": 214907'
out_has '"byTransfer": 1, "transfer": 191628'

printf '氏名,支払区分,差引支給額\r\n山田,0,214907\r\n佐藤,1,191628\r\n' >"$work/bare-codes.csv"
check "codes without a legend are bad lines naming their cell" 1 "$cli" "$work/bare-codes.csv"
err_has 'bare-codes.csv:2: 支払区分「0」を現金とも振込とも読めません (2 列目「支払区分」'
out_empty
check "the codes given" 0 "$cli" -f json -t --cash-values=0 --transfer-values=1 "$work/bare-codes.csv"
out_has '"amount": 214907'

check "words for a column the file lacks" 2 "$cli" --cash-values=現金 "$fixtures/payroll.csv"
err_has '--payment-column=N'
printf '社員番号,氏名,差引支給額,振込支給額,現金支給額\r\n1,山田,214907,200000,14907\r\n2,佐藤,191628,191628,0\r\n' >"$work/columns.csv"
check "a split in columns: the cash column, the transfer known" 0 "$cli" -f json "$work/columns.csv"
out_has '"amount": 14907, "counts": [1,0,2,0,1,4,0,0,1,2], "transfer": 200000}'
out_has '"noEnvelope": 1,'
check "a rule beside the export's own cash column" 2 "$cli" --cash-part=below:1000 "$work/columns.csv"
err_has '現金支給の列 (5 列目「現金支給額」)'
check "a rule that is none" 2 "$cli" --cash-part=below:500 "$work/columns.csv"
check "a transfer column past the file" 2 "$cli" --cash-part=fixed-transfer-column=9 "$fixtures/payroll.csv"

if [ "$pdf" = pdf ]; then
    check "the PDF's 金種表" 0 "$cli" -f pdf --cash-part=below:1000 --date=2027-01-25 \
        -o "$work/cash.pdf" "$export300"
    pdftotext -layout "$work/cash.pdf" "$work/cash.txt"
    grep -q "人数 *$envelopes名（ほかに現金なしで封筒のない人 $none名）" "$work/cash.txt" ||
        fail "the pages do not count those without an envelope"
    grep -qE "^ *合計 +$(grouped "$cash") +$(grouped "${counts%%,*}") " "$work/cash.txt" ||
        fail "the PDF's totals are not the cash parts"
    grep -qE "^振込 +260名 +$(grouped "$transfer")\$" "$work/cash.txt" ||
        fail "the PDF does not give the transfers"
    check "the slips show the transfer beside the cash" 0 "$cli" -f pdf --layout=slips \
        --cash-part=below:1000 --date=2027-01-25 -o "$work/slips.pdf" "$export300"
    # As laid out: the order of the text in the file differs by platform.
    pdftotext -layout -f 1 -l 1 "$work/slips.pdf" "$work/slips.txt"
    grep -qE '振込額 .515,000 +差引支給額 .515,710' "$work/slips.txt" ||
        fail "the first slip does not show its transfer"
fi

if [ "$failures" -ne 0 ]; then
    echo "$failures failure(s)"
    exit 1
fi
echo "all payment checks passed"
