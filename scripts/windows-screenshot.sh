#!/usr/bin/env bash
# Starts the Windows build of the window program under Wine (Qt's windows
# platform, Wine's desktop on a private Xvfb), plays xdotool steps and saves
# a PNG of the screen.
#
#   scripts/windows-screenshot.sh OUT.png [FOLDER] [STEP...]
#
# FOLDER holds tallivo.exe and its DLLs (default: the portable copy made by
# scripts/windows-build.sh). Each STEP is an xdotool command line; without
# any, an amount is typed and Enter runs the calculation. The program's own
# arguments (a payroll file, --count) come from TALLIVO_ARGS.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/scripts/packages.sh"
ensure_packages xvfb xdotool imagemagick wine64 wine
out=$(readlink -f "${1:?usage: windows-screenshot.sh OUT.png [FOLDER] [STEP...]}")
folder=${2:-$root/build-windows/package/Tallivo}
shift $(($# >= 2 ? 2 : 1))
steps=("$@")
[ ${#steps[@]} -gt 0 ] || steps=("type 1234567" "key Return")
[ -f "$folder/tallivo.exe" ] || { echo "no tallivo.exe in $folder" >&2; exit 1; }

work=$(mktemp -d)
run=$root/tests/support/wine-run.sh
xvfb=
pid=
cleanup() {
    "$run" --prefix "$work/wine" --stop
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
for n in $(seq 171 199); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || { display=:$n; break; }
done
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
export DISPLAY=$display
"$run" --prefix "$work/wine" --start
read -r -a arguments <<<"${TALLIVO_ARGS:-}"
"$run" --prefix "$work/wine" --bare "$folder/tallivo.exe" "${arguments[@]}" >"$work/log" 2>&1 &
pid=$!
disown "$pid" # ended with the Wine server, without the shell's notice
sleep 3
# Keys go to the window under the pointer: the program's, in the middle.
xdotool mousemove 640 400
for step in "${steps[@]}"; do
    # shellcheck disable=SC2086
    xdotool $step
    sleep 0.5
done
sleep 1
import -window root "$out"
echo "saved $out"
