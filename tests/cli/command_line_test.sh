#!/usr/bin/env bash
# The command as users meet it: exit codes, standard output and error.
set -u
cli=${1:?usage: command_line_test.sh TALLIVO_CLI FIXTURES VERSION}
fixtures=${2:?}
version=${3:?}
failures=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

check() { # description, expected status, command...
    local what=$1 want=$2
    shift 2
    "$@" >"$work/out" 2>"$work/err"
    local got=$?
    if [ "$got" -ne "$want" ]; then
        echo "FAIL: $what: exit status $got, expected $want"; cat "$work/err"; failures=$((failures + 1))
    fi
}

check "help" 0 "$cli" --help
grep -q -- '--totals-only' "$work/out" || { echo "FAIL: help lists no options"; failures=$((failures + 1)); }
check "version" 0 "$cli" --version
[ "$(cat "$work/out")" = "tallivo-cli $version" ] || { echo "FAIL: version says $(cat "$work/out")"; failures=$((failures + 1)); }
check "unknown option" 2 "$cli" --frobnicate
check "bad format" 2 "$cli" --format=xls
check "missing file" 3 "$cli" "$work/no-such-file"

check "bad lines fail" 1 "$cli" "$fixtures/bad.tsv"
[ -s "$work/out" ] && { echo "FAIL: a partial table reached standard output"; failures=$((failures + 1)); }
grep -q 'bad.tsv:3:' "$work/err" || { echo "FAIL: line 3 not reported"; failures=$((failures + 1)); }

check "bad lines skipped on request" 0 "$cli" --skip-bad -t "$fixtures/bad.tsv"
grep -q 'bad.tsv:4:' "$work/err" || { echo "FAIL: skipped line not listed"; failures=$((failures + 1)); }
grep -q '1,000' "$work/out" || { echo "FAIL: good line missing from the totals"; failures=$((failures + 1)); }

check "standard input" 0 sh -c "printf '5000\n5000\n' | '$cli' -f json -t"
grep -q '"counts": \[0,2,0' "$work/out" || { echo "FAIL: two 5,000 yen amounts are not two notes"; failures=$((failures + 1)); }

check "cp932 chosen explicitly" 0 "$cli" -e cp932 -t "$fixtures/payroll-cp932.csv"
grep -q '673,615' "$work/out" || { echo "FAIL: CP932 total"; failures=$((failures + 1)); }

check "a first line without digits is a header, and says so" 0 sh -c "printf 'abc\n100\n' | '$cli' -t"
grep -q '(stdin):1: 見出し行' "$work/err" || { echo "FAIL: skipped header not told"; failures=$((failures + 1)); }
grep -q '100' "$work/out" || { echo "FAIL: amount after the header missing"; failures=$((failures + 1)); }
check "no header on request" 1 sh -c "printf 'abc\n100\n' | '$cli' --header=no -t"

if [ -w /dev/full ]; then
    check "a full disk is a failed output, not an unreadable input" 4 sh -c "'$cli' '$fixtures/payroll.csv' > /dev/full"
    grep -q 'standard output' "$work/err" || { echo "FAIL: the write failure is not told"; failures=$((failures + 1)); }
    check "help to a full disk fails too" 4 sh -c "'$cli' --help > /dev/full"
fi

if [ "$failures" -eq 0 ]; then echo "command line: all checks passed"; fi
exit "$failures"
