#!/usr/bin/env bash
# Runs one Windows program under Wine, in a private Wine prefix, with the
# folders of its DLLs on the search path. CMake uses it as the emulator of the
# cross build (to run the image tool and list the tests); the test runner and
# the packaging checks use it too.
#
#   wine-run.sh [--prefix DIR] [--bare] [--dll-dir DIR]... PROGRAM.exe [ARGS...]
#   wine-run.sh [--prefix DIR] --start     start a Wine server that stays
#   wine-run.sh [--prefix DIR] --stop      stop it
#
# With a server that stays, each program starts in about half a second, and
# Wine's own background programs (started with the server) hold none of the
# programs' pipes open; without one, each run pays for a new server and its
# background programs keep the first caller's output open until they end.
#
# --prefix defaults to $TALLIVO_WINEPREFIX, else a prefix in the user's cache.
# --bare leaves the MinGW runtime off the search path, as on a user's machine.
# The caller's QT_* variables reach the program: Wine does not pass them on
# as they are, but it does pass WINEQT_* as QT_*.
set -euo pipefail

prefix=${TALLIVO_WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/tallivo/wine-prefix}
dll_dirs=()
mode=run
bare=
while [ $# -gt 0 ]; do
    case $1 in
        --prefix) prefix=$2; shift 2 ;;
        --dll-dir) dll_dirs+=("$2"); shift 2 ;;
        --bare) bare=1; shift ;;
        --start) mode=start; shift ;;
        --stop) mode=stop; shift ;;
        --) shift; break ;;
        *) break ;;
    esac
done
[ $# -gt 0 ] || [ "$mode" != run ] || { echo "usage: wine-run.sh [--prefix DIR] [--dll-dir DIR]... PROGRAM.exe [ARGS...]" >&2; exit 2; }

export WINEPREFIX=$prefix WINEARCH=win64
export WINEDEBUG=${TALLIVO_WINEDEBUG:--all}
# No Mono or Gecko download on first start, and no menu entries or file
# associations written to the host's desktop for anything a program installs.
export WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe=d${WINEDLLOVERRIDES:+;$WINEDLLOVERRIDES}"
# Without the 32-bit half Debian's loader script only warns; the 64-bit
# loader is all a 64-bit program needs.
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=$(command -v wine64 || command -v wine)
export WINELOADER=$wine

# The MinGW runtime the programs link against comes from the cross compiler.
if [ -z "$bare" ]; then
    for dir in /usr/lib/gcc/x86_64-w64-mingw32/*-posix /usr/x86_64-w64-mingw32/lib; do
        [ -d "$dir" ] && dll_dirs+=("$dir")
    done
fi
winepath=
for dir in "${dll_dirs[@]}"; do
    dir=$(cd "$dir" && pwd)
    winepath+="${winepath:+;}Z:${dir//\//\\}"
done
export WINEPATH="$winepath${WINEPATH:+;$WINEPATH}"

while IFS='=' read -r name _; do
    case $name in QT_*) export "WINE$name=${!name}" ;; esac
done < <(env)

wineserver=${wine%/*}/wineserver
[ -x "$wineserver" ] || wineserver=wineserver
if [ "$mode" = stop ]; then
    "$wineserver" -k 2>/dev/null || true
    exit 0
fi

if [ ! -f "$WINEPREFIX/.tallivo-ready" ]; then
    mkdir -p "$WINEPREFIX"
    # Made once per prefix; serialised so parallel first runs don't race.
    (
        flock 9
        if [ ! -f "$WINEPREFIX/.tallivo-ready" ]; then
            DISPLAY= "$wine" wineboot --init >/dev/null 2>&1 || true
            # A virtual desktop: Wine manages the windows itself, so showing
            # and activating one takes milliseconds instead of the seconds it
            # waits for a window manager that a bare X server does not have.
            "$wine" reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1
            "$wine" reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1280x800 /f \
                >/dev/null 2>&1
            # Wine's own window captions and dialogs are drawn in Tahoma,
            # which has no Japanese: linked to IPA P Gothic as Windows links
            # its UI faces to a Japanese one. Wine's caption buttons need
            # its Marlett face in the prefix's font folder to be found.
            "$wine" reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink' \
                /v Tahoma /t REG_MULTI_SZ /d 'ipagp.ttf,IPAPGothic' /f >/dev/null 2>&1
            for font in /usr/share/wine/fonts/marlett.ttf; do
                [ -f "$font" ] && cp "$font" "$WINEPREFIX/drive_c/windows/Fonts/"
            done
            "$wineserver" -w
            touch "$WINEPREFIX/.tallivo-ready"
        fi
    ) 9>"$WINEPREFIX.lock"
fi

if [ "$mode" = start ]; then
    "$wineserver" -k 2>/dev/null || true
    "$wineserver" -w 2>/dev/null || true
    "$wineserver" -p </dev/null >/dev/null 2>&1
    "$wine" cmd /c exit </dev/null >/dev/null 2>&1 || true
    exit 0
fi
exec "$wine" "$@"
