# Checks for the script tests of a command, sourced by them. The test sets
# `work` (a folder of its own) and `failures=0` first; each check counts a
# failure and says what it was, and the test exits with the count.

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
check() { # description, expected status, command...
    local what=$1 want=$2
    shift 2
    "$@" >"$work/out" 2>"$work/err"
    local got=$?
    if [ "$got" -ne "$want" ]; then
        fail "$what: exit status $got, expected $want"
        cat "$work/err"
    fi
}
out_has() { grep -qF -- "$1" "$work/out" || fail "${2:-standard output lacks '$1'}"; }
err_has() { grep -qF -- "$1" "$work/err" || fail "${2:-standard error lacks '$1'}"; }
out_matches() { grep -qE -- "$1" "$work/out" || fail "${2:-standard output has no line like '$1'}"; }
out_empty() { [ -s "$work/out" ] && fail "${1:-something reached standard output}"; }
