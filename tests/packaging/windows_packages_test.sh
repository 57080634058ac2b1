#!/usr/bin/env bash
# The Windows packages as a user meets them, under Wine in a fresh prefix of
# their own, with nothing on the DLL search path but what the packages bring:
#   - the portable zip, unpacked into a folder with a Japanese name: both
#     programs start from there, and the command writes a PDF through its
#     module;
#   - the installer, run silently as a user without administrator rights:
#     the files, the Start-menu shortcut, the Apps entry (with its size) and
#     Tallivo in "Open with" for .csv, .tsv and .xlsx (the default program left as
#     it was) are there and the installed programs start; the uninstaller
#     then removes all of them;
#   - the .msi, installed and removed for the machine with msiexec /qn, the
#     same way;
#   - both programs carry their application manifest.
# Usage: windows_packages_test.sh ZIP INSTALLER VERSION [MSI]
set -u
zip=$(readlink -f "${1:?usage: windows_packages_test.sh ZIP INSTALLER VERSION [MSI]}")
installer=$(readlink -f "${2:?}")
version=${3:?}
msi=${4:+$(readlink -f "$4")}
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
    # The whole table: as many pages as its first says, the 合計 on the last.
    local pages
    pages=$(pdfinfo "$pdf" 2>/dev/null | awk '/^Pages:/ { print $2 }')
    { [ "${pages:-0}" -gt 1 ] && pdftotext -f 1 -l 1 "$pdf" - 2>/dev/null | grep -qF "1 / $pages" &&
        pdftotext -f "$pages" -l "$pages" "$pdf" - 2>/dev/null | grep -q '^合計'; } ||
        fail "$1: the PDF is not the whole table (${pages:-no} pages)"
    pdfinfo "$pdf" 2>/dev/null | grep -qF "2027年1月25日支給" || fail "$1: the PDF's title lacks the date"
    pdffonts "$pdf" 2>/dev/null | grep -q '^[A-Z+]*IPA' || fail "$1: no IPA face embedded in the PDF"
    # Workbooks both ways: the list as openpyxl writes it (its amounts as
    # numbers) read to the CSV's totals, and the 金種表 written as one that
    # openpyxl opens with them.
    local book="$work/$1-給与.xlsx" table="$work/$1-金種表.xlsx"
    /usr/bin/python3 - "$root/tests/fixtures/payroll-300.csv" "$book" <<'EOF' ||
import csv, sys, openpyxl
book = openpyxl.Workbook()
sheet = book.active
sheet.title = "1月"
with open(sys.argv[1], encoding="utf-8-sig", newline="") as f:
    for i, row in enumerate(csv.reader(f)):
        sheet.append(row if i == 0 else [row[0], int(row[1])])
book.save(sys.argv[2])
EOF
        fail "$1: no workbook made for the command"
    wine_bare "$2/tallivo-cli.exe" -t -f csv "$root/tests/fixtures/payroll-300.csv" 2>/dev/null |
        tr -d '\r' >"$work/from-csv"
    wine_bare "$2/tallivo-cli.exe" -t -f csv "$book" 2>"$work/xlsx.log" | tr -d '\r' >"$work/from-xlsx"
    { grep -q '^合計金額,[1-9]' "$work/from-csv" && cmp -s "$work/from-csv" "$work/from-xlsx"; } ||
        fail "$1: the workbook's totals differ from the CSV's: $(head -3 "$work/xlsx.log")"
    wine_bare "$2/tallivo-cli.exe" -f xlsx --date=2027-01-25 -o "$table" "$book" \
        >"$work/xlsx-out.log" 2>&1 || fail "$1: tallivo-cli -f xlsx failed: $(head -3 "$work/xlsx-out.log")"
    local written
    written=$(/usr/bin/python3 -c '
import sys, openpyxl
book = openpyxl.load_workbook(sys.argv[1])
rows = [r for r in book["金種表"].iter_rows(values_only=True) if r[0] == "合計金額"]
print(",".join(book.sheetnames), rows[0][1] if rows else "")' "$table" 2>&1)
    [ "$written" = "金種表,金種別集計 $(awk -F, '$1 == "合計金額" { print $2 }' "$work/from-csv")" ] ||
        fail "$1: the 金種表 workbook reads back as '$written'"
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

# A registry value's data, or nothing when the key or the value is missing.
reg_value() { # key, value name (empty for the key's default)
    local out
    if [ -n "$2" ]; then
        out=$(wine_bare reg query "$1" /v "$2" 2>/dev/null | tr -d '\r')
    else
        out=$(wine_bare reg query "$1" /ve 2>/dev/null | tr -d '\r')
    fi
    sed -n 's/^ *[^ ].*  *REG_[A-Z_]*  *//p' <<<"$out" | head -1
}
reg_exists() { wine_bare reg query "$1" >/dev/null 2>&1; }

# Tallivo among the programs that open .csv, .tsv and .xlsx, under ROOT (HKCU or
# HKLM), each starting FOLDER\tallivo.exe with the file.
check_open_with() { # where, root, folder (Windows path)
    local ext command
    for ext in csv tsv xlsx; do
        reg_exists "$2\Software\Classes\.$ext\OpenWithProgids" &&
            wine_bare reg query "$2\Software\Classes\.$ext\OpenWithProgids" 2>/dev/null |
            grep -q "Tallivo\.$ext" || fail "$1: Tallivo.$ext is not in .$ext's OpenWithProgids"
        command=$(reg_value "$2\Software\Classes\Tallivo.$ext\shell\open\command" "")
        [ "$command" = "\"$3\\tallivo.exe\" \"%1\"" ] ||
            fail "$1: Tallivo.$ext opens with '$command'"
    done
    [ "$(reg_value "$2\Software\RegisteredApplications" Tallivo)" = 'Software\Tallivo\Capabilities' ] ||
        fail "$1: not among the registered applications"
}
check_no_open_with() { # where, root
    local ext
    for ext in csv tsv xlsx; do
        reg_exists "$2\Software\Classes\Tallivo.$ext" && fail "$1: Tallivo.$ext is left behind"
        wine_bare reg query "$2\Software\Classes\.$ext\OpenWithProgids" 2>/dev/null |
            grep -q Tallivo && fail "$1: .$ext's OpenWithProgids still names Tallivo"
    done
    reg_exists "$2\Software\Classes\Applications\tallivo.exe" && fail "$1: Applications\tallivo.exe is left behind"
    reg_exists "$2\Software\Tallivo\Capabilities" && fail "$1: the capabilities are left behind"
    [ -n "$(reg_value "$2\Software\RegisteredApplications" Tallivo)" ] &&
        fail "$1: still a registered application"
}

echo "== The portable zip"
portable="$work/持ち運び用"
mkdir -p "$portable"
unzip -q "$zip" -d "$portable" || fail "the zip does not unpack"
for program in tallivo.exe tallivo-cli.exe; do
    for setting in PerMonitorV2 longPathAware '<activeCodePage' 8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a; do
        grep -qaF -- "$setting" "$portable/Tallivo/$program" || fail "$program's manifest lacks $setting"
    done
done
for command in "tallivo-cli.exe -f pdf" "tallivo-cli.exe count" "tallivo.exe --count" "給与*.csv"; do
    grep -qF -- "$command" "$portable/Tallivo/README.txt" || fail "README.txt does not mention '$command'"
done
check_cli "zip" "$portable/Tallivo"
check_window "zip" "$portable/Tallivo"

echo "== The installer"
# Excel's hold on .csv and .xlsx, which the installer must leave as it is.
wine_bare reg add 'HKCU\Software\Classes\.csv' /ve /d Excel.CSV /f >/dev/null 2>&1
wine_bare reg add 'HKCU\Software\Classes\.xlsx' /ve /d Excel.Sheet.12 /f >/dev/null 2>&1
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
size=$(reg_value "$key" EstimatedSize)
installed_kib=$(du -sk "$installed" 2>/dev/null | cut -f1)
# REG_DWORD in KiB, within a tenth of what du counts.
[ -n "$size" ] && [ $((size)) -gt $((${installed_kib:-0} * 9 / 10)) ] &&
    [ $((size)) -lt $((${installed_kib:-0} * 11 / 10)) ] ||
    fail "the Apps entry's EstimatedSize is '$size' for $installed_kib KiB installed"
[ -n "$(reg_value "$key" URLInfoAbout)" ] || fail "the Apps entry has no URLInfoAbout"
check_open_with "installed" HKCU 'C:\users\'"$(basename "$(dirname "$user_dir")")"'\AppData\Local\Programs\Tallivo'
[ "$(reg_value 'HKCU\Software\Classes\.csv' "")" = Excel.CSV ] || fail "the installer took .csv from Excel"
[ "$(reg_value 'HKCU\Software\Classes\.xlsx' "")" = Excel.Sheet.12 ] || fail "the installer took .xlsx from Excel"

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
check_no_open_with "uninstalled" HKCU
[ "$(reg_value 'HKCU\Software\Classes\.csv' "")" = Excel.CSV ] || fail "the uninstaller took .csv from Excel"
[ "$(reg_value 'HKCU\Software\Classes\.xlsx' "")" = Excel.Sheet.12 ] || fail "the uninstaller took .xlsx from Excel"

if [ -n "$msi" ]; then
    echo "== The .msi"
    machine_dir="$prefix/drive_c/Program Files/Tallivo"
    wine_bare msiexec /i "$msi" /qn </dev/null >"$work/msi.log" 2>&1 ||
        fail "msiexec /i exited with $?: $(tail -3 "$work/msi.log")"
    if [ -d "$machine_dir" ]; then
        (cd "$machine_dir" && find . -type f | sort) >"$work/msi-files"
        diff "$work/zip-files" "$work/msi-files" >"$work/diff" ||
            fail "the .msi's files differ from the zip's: $(cat "$work/diff")"
        check_cli "msi" "$machine_dir"
        check_window "msi" "$machine_dir"
    else
        fail "the .msi installed nothing in $machine_dir"
    fi
    # Where the common Start menu is depends on the Windows (Wine keeps it
    # under the Public user).
    machine_shortcut=$(find "$prefix/drive_c" -name Tallivo.lnk -path '*Start Menu*' | head -1)
    if [ -n "$machine_shortcut" ]; then
        echo "   shortcut: ${machine_shortcut#"$prefix/"}"
        # The link names its target in UTF-16 or in the ANSI code page.
        { strings -e l "$machine_shortcut"; strings "$machine_shortcut"; } | grep -qi 'Tallivo\\tallivo.exe' ||
            fail "the .msi's shortcut does not start tallivo.exe"
    else
        fail "the .msi made no Start-menu shortcut"
    fi
    check_open_with "msi" HKLM 'C:\Program Files\Tallivo'
    wine_bare msiexec /x "$msi" /qn </dev/null >"$work/msi.log" 2>&1 ||
        fail "msiexec /x exited with $?: $(tail -3 "$work/msi.log")"
    [ ! -e "$machine_dir" ] || fail "the .msi left behind: $(cd "$machine_dir" && find . | head -5)"
    [ -z "$machine_shortcut" ] || [ ! -e "$machine_shortcut" ] || fail "the .msi left its shortcut behind"
    check_no_open_with "msi removed" HKLM
fi

if [ "$failures" -eq 0 ]; then echo "windows packages: all checks passed"; fi
exit "$failures"
