#!/usr/bin/env bash
# The window program's --help, --version and a wrong option: in Japanese for a
# Japanese user and in English otherwise, every line the program's own.
# Usage: help_test.sh TALLIVO
set -u
program=${1:?usage: help_test.sh TALLIVO}
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
source "$root/tests/support/command_checks.sh"
export QT_QPA_PLATFORM=offscreen QT_LOGGING_RULES='*=false' XDG_RUNTIME_DIR=$work
unset LANGUAGE LC_MESSAGES

LC_ALL=ja_JP.UTF-8 check "Japanese --help" 0 "$program" --help
out_has "使い方: tallivo [オプション] [ファイル...]"
out_has "--count    現金を数えるウィンドウだけを開きます"
LANG=C.UTF-8 LC_ALL= check "English --help" 0 "$program" -h
out_has "Usage: tallivo [OPTION]... [FILE]..."
out_has "--sheet    open a payroll sheet"
for locale in ja_JP.UTF-8 C.UTF-8; do
    LC_ALL=$locale check "--help in $locale" 0 "$program" --help
    # Qt's own help lines (some untranslated) are not among them.
    grep -qE 'Displays|help-all|commandline' "$work/out" && fail "$locale: Qt's own lines: $(cat "$work/out")"
    # (A shell between, as under Wine, may warn of a locale it lacks.)
    grep -qv setlocale "$work/err" && fail "$locale: --help wrote to standard error: $(cat "$work/err")"
done
LC_ALL=C.UTF-8 check "--version" 0 "$program" --version
out_has "tallivo "
LC_ALL=ja_JP.UTF-8 check "a wrong option in Japanese" 2 "$program" --bogus
err_has "「tallivo --help」で使い方を表示します。"
LC_ALL=C.UTF-8 check "a wrong option in English" 2 "$program" --bogus
err_has "tallivo: Unknown option 'bogus'."
err_has "Try 'tallivo --help'."
exit "$failures"
