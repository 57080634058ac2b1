#!/usr/bin/env bash
# Workbooks LibreOffice makes, for the tests that read what other programs
# write: from CSV files (its shared strings; the text "250,000" it takes for
# a number; a formula it computes) and from a spreadsheet of two sheets with
# a merged title and a total by its formula; and an .xls of the first CSV.
#
#   make_libreoffice_workbooks.sh FOLDER
#
# Writes FOLDER/in (the sources) and FOLDER/*.xlsx, *.xls. Without soffice
# (libreoffice-calc-nogui) it writes nothing and says so: the tests that
# read them skip.
set -eu
out=${1:?usage: make_libreoffice_workbooks.sh FOLDER}
rm -rf "$out"
command -v soffice >/dev/null || { echo "soffice is not installed: no LibreOffice workbooks"; exit 0; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out/in"

printf '氏名,所属,支給額\n山田 太郎,総務部,250000\n佐藤 花子,営業部,"250,000"\n鈴木 一郎,経理部,12345\n' \
    >"$out/in/payroll.csv"
printf '氏名,支給額\n山田,1000\n佐藤,2000\n合計,=B2+B3\n' >"$out/in/formula.csv"
# A month a sheet, as offices keep them: a merged title above the header and
# a total row by its formula on the first; written as LibreOffice's own flat
# XML, which it saves as .xlsx as any spreadsheet of its would be.
cell() { printf '<table:table-cell office:value-type="string"><text:p>%s</text:p></table:table-cell>' "$1"; }
number() { printf '<table:table-cell office:value-type="float" office:value="%s"><text:p>%s</text:p></table:table-cell>' "$1" "$1"; }
{
    echo '<?xml version="1.0" encoding="UTF-8"?>'
    echo '<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"' \
        'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"' \
        'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"' \
        'xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2" office:version="1.2"' \
        'office:mimetype="application/vnd.oasis.opendocument.spreadsheet">'
    echo '<office:body><office:spreadsheet><table:table table:name="1月">'
    printf '<table:table-row><table:table-cell table:number-columns-spanned="4" office:value-type="string"><text:p>2027年1月分 給与一覧</text:p></table:table-cell><table:covered-table-cell table:number-columns-repeated="3"/></table:table-row>\n'
    printf '<table:table-row>%s%s%s%s</table:table-row>\n' "$(cell 社員番号)" "$(cell 氏名)" "$(cell 所属)" "$(cell 差引支給額)"
    printf '<table:table-row>%s%s%s%s</table:table-row>\n' "$(cell 00101)" "$(cell '山田 太郎')" "$(cell 総務部)" "$(number 215400)"
    printf '<table:table-row>%s%s%s%s</table:table-row>\n' "$(cell 00102)" "$(cell '佐藤 花子')" "$(cell 営業部)" "$(number 198750)"
    printf '<table:table-row>%s%s%s%s</table:table-row>\n' "$(cell 00103)" "$(cell '鈴木 一郎')" "$(cell 経理部)" "$(number 243123)"
    printf '<table:table-row><table:table-cell/><table:table-cell/>%s<table:table-cell table:formula="of:=SUM([.D3:.D5])" office:value-type="float" office:value="657273"><text:p>657273</text:p></table:table-cell></table:table-row>\n' "$(cell 合計)"
    echo '</table:table><table:table table:name="2月">'
    printf '<table:table-row>%s%s</table:table-row>\n' "$(cell 氏名)" "$(cell 支給額)"
    printf '<table:table-row>%s%s</table:table-row>\n' "$(cell '山田 太郎')" "$(number 216000)"
    printf '<table:table-row>%s%s</table:table-row>\n' "$(cell '高橋 次郎')" "$(number 4321)"
    echo '</table:table></office:spreadsheet></office:body></office:document>'
} >"$out/in/月別.fods"

# Each run with a profile of its own (two at once with one collide); ~10 s each.
calc() { # number, arguments...
    local n=$1
    shift
    HOME=$work/profile-$n soffice --headless "$@" >"$work/soffice-$n.log" 2>&1 ||
        { cat "$work/soffice-$n.log"; exit 1; }
}
calc 1 --infilter=CSV:44,34,76 --calc --convert-to xlsx --outdir "$out" \
    "$out/in/payroll.csv" "$out/in/formula.csv"
calc 2 --infilter=CSV:44,34,76 --calc --convert-to xls --outdir "$out" "$out/in/payroll.csv"
calc 3 --convert-to xlsx --outdir "$out" "$out/in/月別.fods"
for made in payroll.xlsx formula.xlsx payroll.xls 月別.xlsx; do
    [ -s "$out/$made" ] || { echo "LibreOffice made no $made"; exit 1; }
done
