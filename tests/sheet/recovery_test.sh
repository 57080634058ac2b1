#!/usr/bin/env bash
# After a crash the next start offers what the autosave kept. Starts the real
# program on a payroll file, types an amount into the sheet with the X
# keyboard, kills the program with SIGKILL once the autosave copy is written,
# starts it again, takes the offer, saves, and finds the file as it was but
# for the typed amount, written as the file writes its amounts. Run under
# tests/support/under_xvfb.sh.
# Usage: recovery_test.sh TALLIVO FIXTURE
set -euo pipefail
tallivo=${1:?usage: recovery_test.sh TALLIVO FIXTURE}
fixture=${2:?usage: recovery_test.sh TALLIVO FIXTURE}
work=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill -9 "$pid" 2>/dev/null; rm -rf "$work"' EXIT
# The program's data and settings stay in the test's folder.
export XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/run
mkdir -m 700 "$work/run"
umask 022
cp "$fixture" "$work/給与.csv"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
# Waits for a window whose title matches and gives it the keyboard: there is
# no window manager to do it.
focus() {
    local window
    window=$(timeout 20 xdotool search --sync --onlyvisible --name "$1" | head -n 1) ||
        fail "no window named $1"
    xdotool windowfocus --sync "$window"
}

"$tallivo" "$work/給与.csv" &
pid=$!
focus '給与\.csv'
# The first row's amount is the current cell: typing replaces it.
xdotool type --delay 30 '777777'
xdotool key Return
for _ in $(seq 1 150); do
    compgen -G "$work/data/Tallivo/autosave/*.csv" >/dev/null && break
    sleep 0.1
done
copy=$(compgen -G "$work/data/Tallivo/autosave/*.csv") || fail "no autosave copy was written"
grep -q ',777777' "$copy" || fail "the autosave copy lacks the typed amount"
# Pay data: the user's alone, whatever the umask (022 here).
for folder in "$work/data/Tallivo" "$work/data/Tallivo/autosave"; do
    [ "$(stat -c %a "$folder")" = 700 ] || fail "$folder is $(stat -c %a "$folder")"
done
[ "$(stat -c %a "$copy")" = 600 ] || fail "the autosave copy is $(stat -c %a "$copy")"
kill -9 "$pid"
wait "$pid" 2>/dev/null || true
pid=
grep -q ',777777' "$work/給与.csv" && fail "the file was saved before the crash"

"$tallivo" --sheet &
pid=$!
focus '一括計算の復元'
xdotool key Return # 復元する
focus '給与\.csv'
xdotool key ctrl+s
for _ in $(seq 1 50); do
    grep -q '"777,777"' "$work/給与.csv" && break
    sleep 0.1
done
grep -q '"777,777"' "$work/給与.csv" || fail "the restored sheet did not hold the typed amount"
# Every other byte of the file as it was: the restored sheet still knew it.
sed '2s/"215,400"/"777,777"/' "$fixture" | cmp - "$work/給与.csv" ||
    fail "the file saved after the restore is not the file with the one amount changed"
# Saved: the copy is gone, and the next start offers nothing.
compgen -G "$work/data/Tallivo/autosave/*.csv" >/dev/null && fail "the autosave copy outlived the save"
kill "$pid"
wait "$pid" 2>/dev/null || true
pid=
echo "recovery: typed, killed, restored and saved"
