#!/usr/bin/env bash
# tallivo-cli count as users meet it: the report in each format against its
# golden copy, the float and the deposit, and the error rules of the command
# (each bad line named, nothing on standard output, the exit status).
set -u
cli=${1:?usage: count_command_test.sh TALLIVO_CLI FIXTURES GOLDEN}
fixtures=${2:?}/count
golden=${3:?}
failures=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

source "$(dirname "${BASH_SOURCE[0]}")/../support/command_checks.sh"
# The moment of the count changes from run to run; the rest must not.
same_as() {
    grep -v '"countedAt"' "$work/out" >"$work/stable"
    cmp -s "$work/stable" "$golden/$1" || { fail "output differs from $1"; diff "$golden/$1" "$work/stable" | head -20; }
}

drawer=$fixtures/drawer.csv
for format in txt csv json; do
    f=$format; [ "$f" = txt ] && f=text
    check "the $f report" 0 "$cli" count -f "$f" --expected=191,500 --float=30000 "$drawer"
    same_as "count.$format"
done
err_has 'drawer.csv:1: 見出し行として読み飛ばしました' "the header is not named"

# The same count as arguments, from standard input, and 予定額 from its parts.
check "arguments" 0 "$cli" count -f json 10000=12 5000=6 2000=1 1000=25 500=14 100=63 \
    50=22 10=48 5=9 1=37 --opening=30000 --sales=165,400 --payouts=3900
out_has '"amount": 191962'
out_has '"difference": 462'
out_has '"balance": "over"'
check "standard input, short" 0 sh -c "printf '1000\t5\n10=3\n' | '$cli' count --expected=6000"
out_has '不足 970 円'
check "even" 0 "$cli" count 1000=6 --expected=6000 -f csv
out_has '過不足,0,ぴったり'

# A float per denomination; one the drawer cannot leave.
check "a float per denomination" 0 "$cli" count -f json --float="$fixtures/float.txt" "$drawer"
out_has '"kept": [0,2,0,10,10,40,10,45,9,5]'
out_has '"keptAmount": 30000, "depositAmount": 161962'
check "too few small coins for the float" 5 "$cli" count 10000=10 1000=10 100=10 10=10 --float=30003
out_empty
err_has '準備金を残せません: 一円が 3 枚足りません'
printf '1,50\n5,20\n' > "$work/small.txt"
check "a float per denomination the drawer cannot leave" 5 "$cli" count --float="$work/small.txt" "$drawer"
err_has '五円が 11 枚、一円が 13 枚足りません'

# Every bad line named with its line and reason; nothing written.
printf '10000,3\n7,2\n100,abc\n10000,1\n100,1,200\n' > "$work/bad.csv"
check "bad lines" 1 "$cli" count -o "$work/report.txt" "$work/bad.csv"
out_empty
err_has 'bad.csv:2: 金種ではありません'
err_has 'bad.csv:3: 枚数として読めません'
err_has 'bad.csv:4: この金種は 1 行目にもあります'
err_has 'bad.csv:5: 列が多すぎます'
[ -e "$work/report.txt" ] && fail "a report file was written for bad input"
check "a bad argument" 1 "$cli" count 10000=3 1000=x
err_has 'argument 2: 枚数として読めません: 1000=x'
check "a bad line in the float's file" 1 "$cli" count --float="$work/bad.csv" "$drawer"
err_has 'bad.csv:2: 金種ではありません'

# Rolls and bundles, in the count and as options; a float in any form an entry reads.
check "rolls and bundles" 0 "$cli" count -f json 10000=1帯+5 500=1本+14 100=2本 --rolls 50=1 --bundles 1000=2
out_has '"counts": [105,0,0,200,64,100,50,0,0,0]'
out_has '"loose": [5,0,0,0,14,0,0,0,0,0]'
out_has '"packs": [1,0,0,2,1,2,1,0,0,0]'
check "a float written as the window takes it" 0 "$cli" count -f json --float=¥30,000 "$drawer"
out_has '"keptAmount": 30000'
check "a float in full-width digits" 0 "$cli" count -f json --float=３００００円 "$drawer"
out_has '"keptAmount": 30000'
check "a roll of notes" 1 "$cli" count 10000=1本
err_has '札は帯 (100 枚) で数えます'
check "a bundle of coins" 2 "$cli" count 1=1 --bundles 500=1
err_has "coins come in rolls (--rolls)"
check "bundles twice over" 2 "$cli" count 1000=1帯 --bundles 1000=1
check "loose pieces without a +" 1 "$cli" count 500=1本14

# The register and the note, and tomorrow's change worked by hand: a float
# of 150 thousand-yen notes, 120 hundreds, 100 tens and 60 ones, against the
# 20, 15, 30 and 5 there are, lacks a bundle and 30, two rolls and 5, a roll
# and 20, a roll and 5: 360 pieces, 141,255 yen, 550 yen at 11 to 500 pieces.
printf '1000,150\n100,120\n10,100\n1,60\n' > "$work/tomorrow.txt"
printf 'name = 見本の銀行\n1-10 = 0\n11-500 = 550\n' > "$work/fees.txt"
counted=(5000=2 1000=20 500=4 100=15 10=30 1=5)
check "tomorrow's change" 0 "$cli" count "${counted[@]}" --pattern="$work/tomorrow.txt" \
    --fee-profile="$work/fees.txt" --register=レジ2 --note=締め
out_matches '^千円 +1 +30 +130 +130,000$'
out_matches '^百円 +2 +5 +105 +10,500$'
out_matches '^合計 +360 +141,255$'
out_has '両替手数料  550 円 (見本の銀行)'
out_matches '^レジ +レジ2$'
check "tomorrow's change in JSON" 0 "$cli" count -f json "${counted[@]}" --pattern="$work/tomorrow.txt" \
    --fee-profile="$work/fees.txt" --register=レジ2 --note='"夜"'
out_has '"change": {"packs": [0,0,0,1,0,2,0,1,0,1], "loose": [0,0,0,30,0,5,0,20,0,5], "pieces": 360, "amount": 141255, "fee": 550}'
out_has '"register": "レジ2"'
out_has '"note": "\"夜\""'
out_matches '"countedAt": "[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9:]{8}[+-][0-9]{2}:[0-9]{2}"'
check "tomorrow's change in CSV" 0 "$cli" count -f csv "${counted[@]}" --pattern="$work/tomorrow.txt"
out_has '千円,1,30,130,130000'
check "an amount kept in the shop's shape" 0 "$cli" count -f json --float=30000 --pattern="$fixtures/float.txt" "$drawer"
out_has '"kept": [0,2,0,10,10,40,10,45,9,5]'

check "unknown option" 2 "$cli" count --frobnicate
check "a float above the largest" 2 "$cli" count 1=1 --float=10,000,001
check "arguments and a file" 2 "$cli" count 1=1 "$drawer"
check "payouts beyond fund and sales" 2 "$cli" count 1=1 --opening=10 --payouts=11
err_has '支払が準備金と売上の合計を超えています'
check "a missing file" 3 "$cli" count "$work/no-such-file"
check "a float that is neither an amount nor a file" 3 "$cli" count 1=1 --float=thirty
err_has '--float takes an amount'
check "help" 0 env LC_ALL=C "$cli" count --help
out_has '--float=AMOUNT|FILE'
out_has 'Usage: tallivo-cli count'
check "help in Japanese" 0 env -u LANGUAGE -u LC_MESSAGES LC_ALL=ja_JP.UTF-8 "$cli" count --help
out_has '使い方: tallivo-cli count'
out_has '残す釣銭準備金'
check "an option's value joined to it, and an unknown one" 2 "$cli" count -fjson --frob 1=1
err_has "unknown option '--frob'"

check "the report to a file" 0 "$cli" count -o "$work/report.csv" -f csv "$drawer"
out_empty
grep -q '合計,237,191962' "$work/report.csv" || fail "the report file lacks the totals"
if [ -w /dev/full ]; then
    check "a full disk" 4 sh -c "'$cli' count 1=1 > /dev/full"
fi

[ "$failures" -eq 0 ] && echo "count command: all checks passed"
exit "$failures"
