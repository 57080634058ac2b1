#!/usr/bin/env bash
# Runs the tests of a Windows cross build under Wine.
#
#   scripts/wine-test.sh BUILD_DIR
#
# The tests are the ones CTest knows, but each test program runs once, whole,
# not once per test case: Wine takes about a second to start a program.
#   1. every test program on the offscreen platform;
#   2. the window tests (label "ui") again on Wine's own windows platform,
#      against a private Xvfb, where the platform's key bindings and styles
#      are real (Wine's virtual desktop, set up by wine-run.sh, keeps that
#      to about a millisecond an event);
#   3. script tests that drive a program (the command line) with the .exe
#      replaced by a small launcher.
# Tests that run no Windows program (source checks, Debian packaging, desktop
# files), those on Qt's X11 platform and the few whose checks hold only on
# Linux (windows_skips below) are listed as skipped, with the reason.
# Writes BUILD_DIR/wine-test-results.txt; exits non-zero on any failure.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:?usage: wine-test.sh BUILD_DIR}" && pwd)
logs=$build/wine-test-logs
results=$build/wine-test-results.txt
rm -rf "$logs"
mkdir -p "$logs"
: >"$results"

# QtTest on Windows logs to the debugger unless told otherwise.
export QT_FORCE_STDERR_LOGGING=1
# Wine reads the arguments (Japanese file names) in the locale's encoding.
export LC_ALL=C.UTF-8
# The offscreen platform on Windows finds fonts only in this folder.
fonts=$build/wine-fonts
mkdir -p "$fonts"
for font in /usr/share/fonts/opentype/ipafont-gothic/*.ttf /usr/share/fonts/truetype/fonts-japanese-gothic.ttf; do
    [ -e "$font" ] && ln -sf "$(readlink -f "$font")" "$fonts/"
done
export QT_QPA_FONTDIR=$fonts

# The plan: one line per test program or script, from CTest's own list.
plan=$(ctest --test-dir "$build" --show-only=json-v1 | python3 -c '
import json, sys
seen = set()
for test in json.load(sys.stdin)["tests"]:
    command = test.get("command") or []
    props = {p["name"]: p["value"] for p in test.get("properties", [])}
    labels = ",".join(props.get("LABELS", [])) or "-"
    env = "\x1f".join(props.get("ENVIRONMENT", []))
    workdir = props.get("WORKING_DIRECTORY", ".")
    exes = [i for i, arg in enumerate(command) if arg.lower().endswith(".exe")]
    if not command:
        kind = "unbuilt"
    elif command[0].endswith("wine-run.sh") and exes:
        # A GoogleTest case or a Qt Test program: one run of the whole program.
        command = command[:exes[0] + 1]
        if tuple(command) in seen:
            continue
        seen.add(tuple(command))
        test["name"] = command[-1].rsplit("/", 1)[-1][:-4]
        kind = "program"
    elif exes:
        kind = "script"
    elif props.get("FIXTURES_SETUP"):
        kind = "setup" # makes files (on the host) that test programs read
    else:
        kind = "host"
    print("\t".join([kind, test["name"], labels, env or "-", workdir, "\x1f".join(command)]))
')

# Launchers for script tests: the script calls them like a Linux program.
bin=$build/wine-bin
mkdir -p "$bin"
emulator_args=()
launcher_for() { # exe -> path of a launcher that runs it under Wine
    local exe=$1 name
    name=$(basename "${exe%.exe}")
    printf '#!/bin/sh\nexec %q %s %q "$@"\n' "$root/tests/support/wine-run.sh" \
        "$(printf '%q ' "${emulator_args[@]}")" "$exe" >"$bin/$name"
    chmod +x "$bin/$name"
    echo "$bin/$name"
}

# The emulator's own options (prefix, DLL folders) as CMake recorded them.
while IFS=$'\t' read -r kind _ _ _ _ command; do
    if [ "$kind" = program ]; then
        IFS=$'\x1f' read -r -a parts <<<"$command"
        emulator_args=("${parts[@]:1:${#parts[@]}-2}")
        break
    fi
done <<<"$plan"
# The tests get a Wine prefix of their own, new for each run, so nothing one
# run leaves in Windows' folders or registry reaches the next.
prefix=$build/wine-tests
rm -rf "$prefix" "$prefix.lock"
with_test_prefix() { # command... -> the command with --prefix set to the tests' own
    local arg previous=
    for arg in "$@"; do
        [ "$previous" = --prefix ] && arg=$prefix
        printf '%s\x1f' "$arg"
        previous=$arg
    done
}
IFS=$'\x1f' read -r -a emulator_args <<<"$(with_test_prefix "${emulator_args[@]}")"

# Host tools the tests read their files back with (poppler's), startable
# from a Windows test program: TOOL.exe (tests/support/wine_host_tool.cpp)
# runs TOOL.host, which turns the Windows paths it is given into the prefix's
# Unix paths, runs the real tool and leaves its output and exit status in
# files for TOOL.exe.
bridges=$build/wine-host-tools
mkdir -p "$bridges"
x86_64-w64-mingw32-g++-posix -O2 -municode -static -o "$bridges/wine_host_tool.exe" \
    "$root/tests/support/wine_host_tool.cpp"
for tool in pdftotext pdfinfo pdffonts pdftoppm; do
    real=$(command -v "$tool") || continue
    cp "$bridges/wine_host_tool.exe" "$bridges/$tool.exe"
    cat >"$bridges/$tool.host" <<EOF
#!/usr/bin/env bash
unix_path() {
    if [[ \$1 =~ ^([A-Za-z]):[/\\\\](.*)\$ ]]; then
        local rest=\${BASH_REMATCH[2]//\\\\//}
        printf '%s' "$prefix/dosdevices/\${BASH_REMATCH[1],,}:/\$rest"
    else
        printf '%s' "\$1"
    fi
}
out=\$(unix_path "\$1")
err=\$(unix_path "\$2")
status=\$(unix_path "\$3")
shift 3
args=()
for arg in "\$@"; do args+=("\$(unix_path "\$arg")"); done
"$real" "\${args[@]}" >"\$out" 2>"\$err" </dev/null
echo \$? >"\$status.part"
mv "\$status.part" "\$status"
EOF
    chmod +x "$bridges/$tool.host"
done
export WINEPATH="Z:${bridges//\//\\}${WINEPATH:+;$WINEPATH}"


start_xvfb() {
    local n
    for n in $(seq 90 130); do
        [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || { display=:$n; break; }
    done
    [ -n "${display:-}" ] || { echo "no free X display" >&2; exit 1; }
    Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb=$!
    for _ in $(seq 1 100); do
        [ -e "/tmp/.X11-unix/X${display#:}" ] && break
        sleep 0.05
    done
}

# One Wine server for the whole run: each program then starts in well under
# a second. Stopped, with the display, when the run ends.
xvfb=
cleanup() {
    "$root/tests/support/wine-run.sh" --prefix "$prefix" --stop
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
    return 0
}
trap cleanup EXIT
# Wine's desktop binds to the display it first starts on, so the server
# starts on the private X display and every program runs against it (the
# offscreen platform never touches it); a server left by the build has none.
start_xvfb
export DISPLAY=$display
"$root/tests/support/wine-run.sh" --prefix "$prefix" --start

# Script tests whose checks hold only for the Linux build, and why.
declare -A windows_skips=(
    [print_cups]="reads the raw job as the PDF Qt hands CUPS on Linux; Windows prints through the printer's driver (PostScript under Wine)"
    [cli_pdf]="watches the Linux loader (LD_DEBUG) and runs a lone copy of the program; the packaged tallivo-cli.exe writes a PDF in windows_packages_test.sh"
    [tallivo_sheet_bus]="reads the sheet over AT-SPI, Linux's accessibility bus; a Windows program speaks UI Automation instead"
    [cli_output_files]="checks Unix modes, groups, symbolic links, named pipes and signals; -o on Windows is checked by cli_command_line, the file layer by tallivo_batch_tests"
)

failures=0
reruns=0
record() { # status, name, seconds, detail
    printf '%-7s %-40s %6s s  %s\n' "$1" "$2" "$3" "$4" | tee -a "$results"
    [ "$1" = FAIL ] && failures=$((failures + 1))
    return 0
}

# What a test program says about its cases, in one line.
summary_of() {
    local log=$1 line
    line=$(grep -aE '^Totals: ' "$log" | tail -1 | tr -d '\r')
    if [ -z "$line" ] && ! grep -aqE '^\[==========\]' "$log"; then
        line=$(grep -av '^$' "$log" | tail -1 | tr -d '\r')
    elif [ -z "$line" ]; then
        local passed skipped failed
        passed=$(grep -aoE '^\[  PASSED  \] [0-9]+' "$log" | grep -oE '[0-9]+$' || true)
        skipped=$(grep -aoE '^\[  SKIPPED \] [0-9]+ test' "$log" | grep -oE '[0-9]+' || true)
        failed=$(grep -aoE '^\[  FAILED  \] [0-9]+ test' "$log" | grep -oE '[0-9]+' || true)
        line="GoogleTest: ${passed:-0} passed, ${failed:-0} failed, ${skipped:-0} skipped"
    fi
    echo "$line"
}

run_program() { # pass-name platform name env workdir command...
    local pass=$1 platform=$2 name=$3 env=$4 workdir=$5
    shift 5
    local log=$logs/$name.$pass.log t0 status=0 envs=() first=
    [ "$env" = - ] || IFS=$'\x1f' read -r -a envs <<<"$env"
    t0=$EPOCHREALTIME
    launch() {
        (
            cd "$workdir"
            for e in "${envs[@]}"; do export "${e?}"; done
            export QT_QPA_PLATFORM=$platform
            exec timeout 900 "$@"
        ) >"$log" 2>&1 </dev/null
    }
    launch "$@" || status=$?
    # A program that dies without a word about its cases (Wine has ended a
    # window test with an access violation, status 5, on a loaded machine
    # where it passes alone and under AddressSanitizer on Linux) gets one
    # more run; the first log is kept and the pass is reported as such.
    if [ "$status" -ne 0 ] && [ "$status" -ne 124 ] && ! grep -aqE '^(Totals: |\[==========\])|FAIL!|\[  FAILED  \]' "$log"; then
        first="$log.first-run"
        mv "$log" "$first"
        echo "        $name ($pass) ended with status $status and no cases reported; its log's end:"
        tail -n 15 "$first" | sed 's/^/        /' || true
        status=0
        launch "$@" || status=$?
    fi
    local seconds
    seconds=$(awk "BEGIN { printf \"%.1f\", $EPOCHREALTIME - $t0 }")
    if [ "$status" -eq 0 ]; then
        record PASS "$name ($pass)" "$seconds" \
            "$(summary_of "$log")${first:+ (on a second run: the first died, log: $first)}"
        [ -z "$first" ] || reruns=$((reruns + 1))
    else
        record FAIL "$name ($pass)" "$seconds" "exit $status: $(summary_of "$log") (log: $log)"
        # What went wrong, or (a crash says nothing of its cases) the log's
        # last lines; a log with neither must not end the whole run.
        { grep -aE 'FAIL!|\[  FAILED  \]|Failure|error' "$log" || tail -n 15 "$log"; } |
            head -20 | sed 's/^/        /' || true
    fi
}

echo "== Files the tests read, made on the host"
while IFS=$'\t' read -r kind name labels env workdir command; do
    [ "$kind" = setup ] || continue
    IFS=$'\x1f' read -r -a cmd <<<"$command"
    run_program host offscreen "$name" "$env" "$workdir" "${cmd[@]}"
done <<<"$plan"

echo "== Test programs on the offscreen platform"
while IFS=$'\t' read -r kind name labels env workdir command; do
    [ "$kind" = program ] || continue
    IFS=$'\x1f' read -r -a cmd <<<"$command"
    IFS=$'\x1f' read -r -a cmd <<<"$(with_test_prefix "${cmd[@]}")"
    run_program offscreen offscreen "$name" "$env" "$workdir" "${cmd[@]}"
done <<<"$plan"

echo "== Window tests on Wine's windows platform (Xvfb)"
while IFS=$'\t' read -r kind name labels env workdir command; do
    [ "$kind" = program ] && [[ ,$labels, == *,ui,* ]] || continue
    IFS=$'\x1f' read -r -a cmd <<<"$command"
    IFS=$'\x1f' read -r -a cmd <<<"$(with_test_prefix "${cmd[@]}")"
    run_program windows windows "$name" "$env" "$workdir" "${cmd[@]}"
done <<<"$plan"

echo "== Script tests, programs run under Wine"
while IFS=$'\t' read -r kind name labels env workdir command; do
    case $kind in
        script)
            IFS=$'\x1f' read -r -a cmd <<<"$command"
            case ${cmd[0]} in
                */under_xvfb.sh)
                    record SKIP "$name" - "runs on Qt's X11 platform, which a Windows program does not have"
                    continue ;;
            esac
            if [ -n "${windows_skips[$name]:-}" ]; then
                record SKIP "$name" - "${windows_skips[$name]}"
                continue
            fi
            for ((i = 1; i < ${#cmd[@]}; i++)); do
                [[ ${cmd[i],,} == *.exe ]] && cmd[i]=$(launcher_for "${cmd[i]}")
            done
            run_program script offscreen "$name" "$env" "$workdir" "${cmd[@]}" ;;
        host) record SKIP "$name" - "runs no Windows program (checks sources or Linux packaging; ./test.sh runs it)" ;;
        unbuilt) record FAIL "$name" - "not built" ;;
    esac
done <<<"$plan"

echo "== $(grep -c '^PASS' "$results") passed, $(grep -c '^SKIP' "$results") skipped, $failures failed (list: $results)"
[ "$reruns" -eq 0 ] || echo "== $reruns passed only on a second run after dying without a word (see their first logs)"
[ "$failures" -eq 0 ]
