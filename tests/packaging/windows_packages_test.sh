#!/usr/bin/env bash
# The Windows packages as a user meets them, under Wine in a fresh prefix of
# their own, with nothing on the DLL search path but what the packages bring:
#   - the portable zip, unpacked into a folder with a Japanese name: both
#     programs start from there, and the command writes a PDF through its
#     module;
#   - the installer, run silently as a user without administrator rights:
#     the files, the Start-menu shortcut and the Apps entry are there and the
#     installed programs start; the uninstaller then removes all three.
# Usage: windows_packages_test.sh ZIP INSTALLER VERSION
set -u
zip=$(readlink -f "${1:?usage: windows_packages_test.sh ZIP INSTALLER VERSION}")
installer=$(readlink -f "${2:?}")
version=${3:?}
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
run=$root/tests/support/wine-run.sh
failures=0
work=$(mktemp -d)
prefix=$work/wine
xvfb=
cleanup() {
    "$run" --prefix "$prefix" --stop
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
wine_bare() { "$run" --prefix "$prefix" --bare "$@"; }

for n in $(seq 131 170); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || { display=:$n; break; }
done
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
export DISPLAY=$display LC_ALL=C.UTF-8 QT_FORCE_STDERR_LOGGING=1
"$run" --prefix "$prefix" --start

# The command: its version, and a real table from a fixture.
check_cli() { # where, folder
    local out
    out=$(wine_bare "$2/tallivo-cli.exe" --version 2>&1 | tr -d '\r')
    [ "$out" = "tallivo-cli $version" ] || fail "$1: tallivo-cli --version says '$out'"
    wine_bare "$2/tallivo-cli.exe" -t "$root/tests/fixtures/payroll.csv" >"$work/table" 2>&1 ||
        fail "$1: tallivo-cli could not make the totals: $(head -3 "$work/table")"
    # -f pdf loads the PDF module from beside the program, and the toolkit with it.
    local pdf="$work/$1.pdf"
    wine_bare "$2/tallivo-cli.exe" -f pdf --date=2027-01-25 -o "$pdf" \
        "$root/tests/fixtures/payroll-300.csv" >"$work/pdf.log" 2>&1 ||
        fail "$1: tallivo-cli -f pdf failed: $(grep -v 見出し行 "$work/pdf.log" | head -3)"
    [ "$(pdfinfo "$pdf" 2>/dev/null | awk '/^Pages:/ { print $2 }')" = 8 ] ||
        fail "$1: the PDF does not have the 8 pages of the table"
    pdfinfo "$pdf" 2>/dev/null | grep -qF "2027年1月25日支給" || fail "$1: the PDF's title lacks the date"
    pdffonts "$pdf" 2>/dev/null | grep -q '^[A-Z+]*IPA' || fail "$1: no IPA face embedded in the PDF"
}

# The window program: it is still running after a few seconds (a missing DLL
# or plugin ends it at once, with the reason on standard error).
check_window() { # where, folder
    wine_bare "$2/tallivo.exe" >"$work/window.log" 2>&1 &
    local pid=$!
    sleep 4
    kill -0 "$pid" 2>/dev/null || fail "$1: tallivo.exe ended at once: $(head -5 "$work/window.log")"
    wine_bare taskkill /f /im tallivo.exe >/dev/null 2>&1
    wait "$pid" 2>/dev/null
    if grep -qiE 'could not (find|load)|failed to load|qt.qpa.plugin' "$work/window.log"; then
        fail "$1: tallivo.exe says: $(grep -iE 'could not|failed|qt.qpa' "$work/window.log" | head -3)"
    fi
}

echo "== The portable zip"
portable="$work/持ち運び用"
mkdir -p "$portable"
unzip -q "$zip" -d "$portable" || fail "the zip does not unpack"
check_cli "zip" "$portable/Tallivo"
check_window "zip" "$portable/Tallivo"

echo "== The installer"
wine_bare "$installer" /S || fail "the installer exited with $?"
user_dir=$(ls -d "$prefix"/drive_c/users/*/AppData | grep -v /Public/ | head -1)
installed="$user_dir/Local/Programs/Tallivo"
shortcut="$user_dir/Roaming/Microsoft/Windows/Start Menu/Programs/Tallivo.lnk"
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tallivo'
if [ -d "$installed" ]; then
    (cd "$portable/Tallivo" && find . -type f | sort) >"$work/zip-files"
    (cd "$installed" && find . -type f | sort) >"$work/installed-files"
    diff <(cat "$work/zip-files" - <<<"./Uninstall.exe" | sort) "$work/installed-files" >"$work/diff" ||
        fail "the installed files differ from the zip's: $(cat "$work/diff")"
    check_cli "installed" "$installed"
    check_window "installed" "$installed"
else
    fail "nothing installed in $installed"
fi
if [ -f "$shortcut" ]; then
    strings -e l "$shortcut" | grep -qi 'Tallivo\\tallivo.exe' || fail "the shortcut does not start tallivo.exe"
else
    fail "no Start-menu shortcut"
fi
entry=$(wine_bare reg query "$key" 2>/dev/null | tr -d '\r')
grep -q "DisplayVersion.*$version" <<<"$entry" || fail "no Apps entry with version $version: $entry"

echo "== The uninstaller"
# The uninstaller hands over to a copy of itself in the temporary folder and
# returns at once; without a server that stays, waiting for the server to
# end waits for that copy.
"$run" --prefix "$prefix" --stop
wine_bare "$installed/Uninstall.exe" /S </dev/null >/dev/null 2>&1 || fail "the uninstaller exited with $?"
WINEPREFIX=$prefix wineserver -w
"$run" --prefix "$prefix" --start
[ ! -e "$installed" ] || fail "left behind: $(cd "$installed" && find . | head -5)"
[ ! -e "$shortcut" ] || fail "the shortcut is left behind"
wine_bare reg query "$key" >/dev/null 2>&1 && fail "the Apps entry is left behind"

if [ "$failures" -eq 0 ]; then echo "windows packages: all checks passed"; fi
exit "$failures"
