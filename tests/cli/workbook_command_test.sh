#!/usr/bin/env bash
# The command with workbooks that other programs made: openpyxl's (written by
# make_workbooks.py), hostile ones, and, with "libreoffice", LibreOffice's
# own, and the 金種表 workbook the command writes and a list written as the
# payroll workbook read back by LibreOffice.
#
#   workbook_command_test.sh TALLIVO_CLI WORKBOOK_DUMP WORKBOOKS openpyxl [unbounded]
#   workbook_command_test.sh TALLIVO_CLI WORKBOOK_DUMP WORKBOOKS libreoffice PAYROLL_WORKBOOK
#
# "unbounded" leaves the memory of the hostile cases unchecked (under the
# sanitizers, or Wine, the process's address space is theirs).
# PAYROLL_WORKBOOK is tests/batch/payroll_workbook_tool.cpp. Exits 77
# (skipped) when LibreOffice is asked for and missing.
set -u
cli=${1:?usage: workbook_command_test.sh TALLIVO_CLI WORKBOOK_DUMP WORKBOOKS [libreoffice]}
dump=${2:?}
books=${3:?}
mode=${4:-}
unbounded=${5:-}
tool=${5:-}
failures=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

source "$(dirname "${BASH_SOURCE[0]}")/../support/command_checks.sh"

# Refused with the reason, and in little memory: the file is never unpacked
# into it (a bomb needs 256 MiB).
refused() { # file, words of the message
    local file=$1 says=$2
    if [ -n "$unbounded" ]; then
        check "$file refused" 3 "$cli" "$books/$file"
    else
        check "$file refused in 48 MiB" 3 bash -c 'ulimit -v 49152; exec "$@"' - "$cli" "$books/$file"
    fi
    err_has "$says"
    out_empty
}

if [ "$mode" != libreoffice ]; then
    check "the first sheet a user sees" 1 "$cli" "$books/payroll.xlsx"
    err_has 'payroll.xlsx [1月]: 支給額として読む列: 4 列目「支給額」'
    err_has 'payroll.xlsx [1月] 1 行目: 表の上の行として読み飛ばしました'
    err_has 'payroll.xlsx [1月] D7: 金額のセルが計算結果の保存されていない数式です'
    err_has 'payroll.xlsx [1月] D8: 金額として読めない行: 00127,高橋,開発部,1234.5,,,0.3'
    check "its readable rows" 0 "$cli" --skip-bad -f csv "$books/payroll.xlsx"
    out_has '山田 太郎,250000,25,'
    out_has '佐藤 花子,250000,25,'
    out_has '鈴木 一郎,251000,25,0,0,1,'
    out_has '合計金額,751000,'
    check "cells that are no amount, named" 1 "$cli" "$books/kinds.xlsx"
    err_has 'kinds.xlsx [給与] B4: 金額のセルが日付・時刻 (2024-01-25) で、金額ではありません: 鈴木,2024-01-25'
    err_has 'kinds.xlsx [給与] B6: 金額のセルがエラー値 (#N/A) で、金額ではありません'
    check "an amount as a number and as a text" 0 "$cli" --skip-bad -t -f csv "$books/kinds.xlsx"
    out_has '合計金額,512345,'
    check "a sheet by its name" 0 "$cli" -t -f csv --worksheet=2月 "$books/payroll.xlsx"
    out_has '合計金額,180000,'
    check "a sheet by its number" 0 "$cli" -t -f csv --worksheet 3 "$books/payroll.xlsx"
    out_has '合計金額,180000,'
    check "a sheet that is not there" 2 "$cli" --worksheet=3月 "$books/payroll.xlsx"
    err_has 'シート「3月」がありません (このブックのシート: 設定、1月、2月)'
    printf '氏名,支給額\n山田,1000\n' >"$work/plain.csv"
    check "--worksheet of a CSV" 2 "$cli" --worksheet=1 "$work/plain.csv"
    check "a workbook through a pipe" 0 sh -c "cat '$books/payroll.xlsx' | '$cli' -t -f csv --worksheet=2月"
    out_has '合計金額,180000,'

    refused bomb.xlsx 'zip 爆弾のおそれがあるため読みません'
    refused lying.xlsx '展開した大きさが目録と違います'
    refused laughs.xlsx '文書型宣言 (DTD)'
    refused truncated.xlsx '途中で切れたファイルかもしれません'
    refused encrypted.xlsx 'パスワードで保護されたブックは読めません'
    refused old.xls '.xlsx 形式か CSV 形式で保存し直してください'

    check "-f xlsx needs a file" 2 "$cli" -f xlsx "$work/plain.csv"
    check "-f xlsx in CP932" 2 "$cli" -f xlsx -o "$work/x.xlsx" --output-encoding=cp932 "$work/plain.csv"
    check "--paper is for PDF" 2 "$cli" -f xlsx -o "$work/x.xlsx" --paper=B5 "$work/plain.csv"
    echo "the old table" >"$work/kept.xlsx"
    check "a failed run leaves the workbook alone" 1 "$cli" -f xlsx -o "$work/kept.xlsx" "$books/payroll.xlsx"
    [ "$(cat "$work/kept.xlsx")" = "the old table" ] || fail "the old workbook was touched"
    [ -z "$(ls "$work" | grep tmp)" ] || fail "a temporary file was left: $(ls "$work")"
    exit "$failures"
fi

# LibreOffice's workbooks, made by the libreoffice_workbooks fixture.
lo=$books/libreoffice
[ -s "$lo/payroll.xlsx" ] || { echo "SKIP: no LibreOffice workbooks (soffice, from libreoffice-calc-nogui, is not installed)"; exit 77; }
python=/usr/bin/python3
# Each run of LibreOffice with a profile of its own: two at once with one collide.
calc() { # number, arguments...
    local n=$1
    shift
    HOME=$work/profile-$n soffice --headless "$@" >"$work/soffice-$n.log" 2>&1 ||
        { fail "soffice $*"; cat "$work/soffice-$n.log"; }
}
mkdir -p "$work/in"
cp "$lo/in/payroll.csv" "$work/in/"

# LibreOffice's workbooks as their exact records: shared strings, numbers
# (the text "250,000" it takes for one), a formula by its stored result.
check "LibreOffice's records" 0 "$dump" "$lo/payroll.xlsx"
printf '1\tt:氏名\tt:所属\tt:支給額\n2\tt:山田 太郎\tt:総務部\tn:250000\n3\tt:佐藤 花子\tt:営業部\tn:250000\n4\tt:鈴木 一郎\tt:経理部\tn:12345\n' >"$work/want"
cmp -s "$work/want" "$work/out" || { fail "LibreOffice's records"; diff "$work/want" "$work/out"; }
check "a formula LibreOffice computed" 0 "$dump" "$lo/formula.xlsx"
printf '1\tt:氏名\tt:支給額\n2\tt:山田\tn:1000\n3\tt:佐藤\tn:2000\n4\tt:合計\tn:3000\n' >"$work/want"
cmp -s "$work/want" "$work/out" || { fail "the formula's records"; diff "$work/want" "$work/out"; }

# The command reads LibreOffice's workbook as it reads the CSV it came from.
check "the CSV" 0 "$cli" -f csv "$work/in/payroll.csv"
mv "$work/out" "$work/from-csv"
check "LibreOffice's workbook" 0 "$cli" -f csv "$lo/payroll.xlsx"
cmp -s "$work/from-csv" "$work/out" || { fail "the workbook reads otherwise than its CSV"; diff "$work/from-csv" "$work/out"; }
out_has '合計金額,512345,'
check "a total row by its formula's result" 0 "$cli" --skip-total-rows -t -f csv "$lo/formula.xlsx"
out_has '合計金額,3000,'
err_has 'formula.xlsx [formula] A4: 合計の行として読み飛ばしました'
# A sheet a month, each to its right total: the total row by its formula's
# result named by its cell, the title merged above the header passed over.
check "the first month's sheet" 1 "$cli" -t -f csv "$lo/月別.xlsx"
err_has '月別.xlsx [1月] C6: 合計の行 (「合計」)。--skip-total-rows で合計の行を読み飛ばせます: ,,合計,657273'
check "its people" 0 "$cli" --skip-total-rows -f csv "$lo/月別.xlsx"
out_has '山田 太郎,215400,21,1,0,0,0,4,0,0,0,0,26'
out_has '合計金額,657273,'
check "the second month's sheet" 0 "$cli" -t -f csv --worksheet=2月 "$lo/月別.xlsx"
out_has '合計金額,220321,'
check "LibreOffice's .xls" 3 "$cli" "$lo/payroll.xls"
err_has 'Excel 97-2003 形式 (.xls) のブックは読めません。表計算ソフトで .xlsx 形式か CSV 形式で保存し直してください'

# The 金種表 as a workbook, read back by LibreOffice: the first sheet holds
# the same figures as -f csv, the second the 金種別集計 with the bank order.
check "-f xlsx" 0 "$cli" -f xlsx --bank --date=2027-01-25 -o "$work/金種表.xlsx" "$work/in/payroll.csv"
check "-f csv" 0 "$cli" -f csv --bank "$work/in/payroll.csv"
sed -e '1s/^\xef\xbb\xbf//' -e 's/\r$//' "$work/out" >"$work/table.csv"
# A payroll package's list of many columns saved as the payroll workbook:
# LibreOffice reads every column back as it was (codes with their zeros,
# dates and notes as text, figures as numbers).
printf '%s\n' '社員番号,氏名,所属,支給日,基本給,差引支給額,備考' \
    '00123,山田 太郎,総務部,2027-01-25,250000,225000,1234.5' \
    '00124,佐藤 花子,営業部,2027-01-25,198000,180000,' \
    '01001,"鈴木, 一郎",経理部,2027-01-25,300000,271234,"確認済, 印"' >"$work/in/list.csv"
check "the list as a workbook" 0 "$tool" "$work/in/list.csv" "$work/list.xlsx"
mkdir -p "$work/back"
calc 3 --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1' \
    --outdir "$work/back" "$work/金種表.xlsx" "$work/list.xlsx"
cmp -s "$work/in/list.csv" "$work/back/list-給与一覧.csv" ||
    { fail "the list's workbook lost a column"; diff "$work/in/list.csv" "$work/back/list-給与一覧.csv"; }
cmp -s "$work/table.csv" "$work/back/金種表-金種表.csv" ||
    { fail "the workbook's table differs from -f csv"; diff "$work/table.csv" "$work/back/金種表-金種表.csv"; }
# Each denomination's line of the 金種別集計 from the totals and the bank
# order of -f csv, and the 合計.
summary=$work/back/金種表-金種別集計.csv
awk -F, 'BEGIN { split("一万円札 五千円札 二千円札 千円札 五百円玉 百円玉 五十円玉 十円玉 五円玉 一円玉", names, " ") }
    $1 == "合計枚数" { for (i = 1; i <= 10; i++) count[i] = $(i + 2); pieces = $13 }
    $1 == "合計金額" { for (i = 1; i <= 10; i++) value[i] = $(i + 2); amount = $2 }
    $1 == "帯封・棒金" { for (i = 1; i <= 10; i++) packs[i] = $(i + 2) }
    $1 == "バラ" { for (i = 1; i <= 10; i++) loose[i] = $(i + 2) }
    END {
        print "金種,枚数,金額,帯封・棒金,バラ"
        for (i = 1; i <= 10; i++) print names[i] "," count[i] "," value[i] "," packs[i] "," loose[i]
        print "合計," pieces "," amount ",,"
    }' "$work/table.csv" >"$work/want"
head -n 12 "$summary" | cmp -s "$work/want" - ||
    { fail "the 金種別集計 differs from the totals of -f csv"; diff "$work/want" <(head -n 12 "$summary"); }
grep -q '^一万円札,51,510000,0,51$' "$summary" || fail "the 一万円 line: $(sed -n 2p "$summary")"

# What LibreOffice's CSV cannot show: the header kept in view and bold,
# figures shown #,##0, A4 with the title, the period and the page numbers,
# the document's title.
"$python" - "$work/金種表.xlsx" >"$work/parts" <<'EOF' || fail "the workbook's parts"
import sys, zipfile
book = zipfile.ZipFile(sys.argv[1])
for part in ("xl/workbook.xml", "xl/worksheets/sheet1.xml", "xl/styles.xml", "docProps/core.xml"):
    print(book.read(part).decode("utf-8"))
EOF
for want in 'state="frozen"' 'ySplit="1"' 'paperSize="9"' 'orientation="landscape"' \
    'fitToPage="1"' '<oddHeader>&amp;L金種表&amp;R支給日 2027年1月25日</oddHeader>' \
    '<oddFooter>&amp;C&amp;P / &amp;N</oddFooter>' 'formatCode="#,##0"' '<b/>' \
    '<dc:title>金種表 支給日 2027年1月25日</dc:title>' '<definedName name="_xlnm.Print_Titles"'; do
    grep -qF -- "$want" "$work/parts" || fail "the workbook lacks $want"
done
grep -q '<dc:creator>' "$work/parts" || fail "the workbook names no author"

exit "$failures"
