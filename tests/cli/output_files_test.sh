#!/usr/bin/env bash
# What the command leaves on disk, as a user of a shared machine sees it with
# a umask of 022: a file it replaces keeps who may read it, a link is written
# through, a folder or a pipe is refused; its temporary files are private and
# gone after a run that Ctrl+C or a kill stops. Prints `ls -l` before and
# after each case.
# Usage: output_files_test.sh TALLIVO_CLI FIXTURES [WITH_PDF]
# WITH_PDF is 0 for a build without the PDF module (no toolkit).
set -u
cli=${1:?usage: output_files_test.sh TALLIVO_CLI FIXTURES [WITH_PDF]}
fixtures=${2:?}
with_pdf=${3:-1}
failures=0
work=$(mktemp -d)
pids=()
trap 'for p in "${pids[@]}"; do kill -9 "$p" 2>/dev/null; done; rm -rf "$work"' EXIT
source "$(dirname "${BASH_SOURCE[0]}")/../support/command_checks.sh"
umask 022
# The command's own temporary files go here, where the test can see them.
export TMPDIR=$work/tmp
mkdir "$TMPDIR"
# The toolkit the PDF writer brings makes a runtime folder in TMPDIR without one.
export XDG_RUNTIME_DIR=$work/run
mkdir -m 700 "$XDG_RUNTIME_DIR"
payroll=$fixtures/payroll.csv

# A group of the user's other than the first, to see it kept: any group for
# root, else one the user belongs to; none, and the group is not looked at.
other_group=
if [ "$(id -u)" -eq 0 ]; then
    other_group=$(getent group users | cut -d: -f1)
else
    for g in $(id -G); do
        [ "$g" != "$(id -g)" ] && other_group=$g && break
    done
fi

mode_of() { stat -c '%a' "$1"; }
group_of() { stat -c '%g' "$1"; }
show() { # case name, files...: ls -l of the case's folder
    echo "-- $1"
    (cd "$2" && ls -l --time-style=+ | sed 1d)
}

# Each case has a folder of its own; `before` and `after` list it.
new_case() {
    dir=$work/case-$1
    mkdir "$dir"
}

# -o over a file made private: the report replaces it and stays private.
# Over a file made private, through each writer: the output replaces it and
# stays private, in the group it was in. OUT in the arguments is the file.
over_private() { # case, file name, what the new file holds, command arguments...
    local what=$1 holds=$3 arg args=()
    new_case "${what// /-}"
    local file=$dir/$2
    shift 3
    for arg in "$@"; do args+=("${arg//OUT/$file}"); done
    echo "the old file" >"$file"
    chmod 600 "$file"
    [ -n "$other_group" ] && chgrp "$other_group" "$file"
    local group
    group=$(group_of "$file")
    show "$what over a 0600 file, before" "$dir"
    check "$what over a 0600 file" 0 "$cli" "${args[@]}"
    show "after" "$dir"
    [ "$(mode_of "$file")" = 600 ] || fail "$what over a 0600 file left it $(mode_of "$file")"
    [ "$(group_of "$file")" = "$group" ] || fail "$what over a file gave it another group"
    grep -qaF -- "$holds" "$file" || fail "$what over a 0600 file did not write it"
}
over_private "-o" 金種表.csv 673615 -f csv -o OUT "$payroll"
[ "$with_pdf" = 1 ] && over_private "-f pdf -o" 金種表.pdf %PDF- -f pdf -o OUT "$payroll"
over_private "-f xlsx -o" 金種表.xlsx '[Content_Types].xml' -f xlsx -o OUT "$payroll"
over_private "count -o" count.csv 30000 count -f csv -o OUT 10000=3

# A new file is made as the umask says, as any other program's.
new_case new
show "-o to a new file, before" "$dir"
check "-o to a new file" 0 "$cli" -f csv -o "$dir/new.csv" "$payroll"
show "after" "$dir"
[ "$(mode_of "$dir/new.csv")" = 644 ] || fail "a new file under umask 022 is $(mode_of "$dir/new.csv")"

# A link is written through: the link stays, its target takes the report and
# keeps its own mode.
new_case link
mkdir "$dir/real"
echo "the old report" >"$dir/real/report.csv"
chmod 640 "$dir/real/report.csv"
ln -s real/report.csv "$dir/report.csv"
show "-o over a symlink, before" "$dir"
show "(its target's folder)" "$dir/real"
check "-o over a symlink" 0 "$cli" -f csv -o "$dir/report.csv" "$payroll"
show "after" "$dir"
show "(its target's folder)" "$dir/real"
[ -L "$dir/report.csv" ] || fail "-o replaced the symlink with a file"
[ "$(readlink "$dir/report.csv")" = real/report.csv ] || fail "the symlink points elsewhere"
grep -q 673615 "$dir/real/report.csv" || fail "the link's target was not written"
[ "$(mode_of "$dir/real/report.csv")" = 640 ] || fail "the link's target lost its mode"
[ "$(ls "$dir/real")" = report.csv ] || fail "a temporary file was left beside the target"

# A folder, or a pipe, is no file to replace: refused with a message, and
# nothing is touched (a pipe is not even opened, which would wait for a
# reader).
new_case folder
mkdir "$dir/report.csv"
show "-o onto a directory, before" "$dir"
check "-o onto a directory" 4 "$cli" -f csv -o "$dir/report.csv" "$payroll"
show "after" "$dir"
err_has "report.csv: フォルダです"
[ -d "$dir/report.csv" ] && [ -z "$(ls -A "$dir/report.csv")" ] || fail "the folder was touched"
[ "$(ls "$dir")" = report.csv ] || fail "something was left beside the folder"

new_case pipe
mkfifo "$dir/report.csv"
show "-o onto a named pipe, before" "$dir"
check "-o onto a named pipe" 4 timeout 10 "$cli" -f csv -o "$dir/report.csv" "$payroll"
show "after" "$dir"
err_has "通常のファイルではありません"
[ -p "$dir/report.csv" ] || fail "the pipe was replaced"
# The command's own output by a name, as /dev/stdout is one: a link of the
# test's own, so that a fault would reach /proc (where nothing can be renamed
# over) and never the machine's /dev.
ln -s /proc/self/fd/1 "$work/stdout.csv"
check "-o a link to the output" 4 "$cli" -f csv -o "$work/stdout.csv" "$payroll"
err_has "stdout.csv: 通常のファイルではありません"

[ -z "$(ls -A "$TMPDIR")" ] || fail "temporary files left in TMPDIR: $(ls -A "$TMPDIR")"

# Interrupted runs. The command is started with the signals' default actions
# (a background job of a script starts with SIGINT ignored).
# Waits until the command has a file open in `folder`; says whether it did.
has_open_file_in() { # pid, folder
    local fd
    for fd in /proc/"$1"/fd/*; do
        case $(readlink "$fd" 2>/dev/null) in "$2"/*) return 0 ;; esac
    done
    return 1
}
# The big input makes the report take long enough to be caught writing it.
awk 'BEGIN { for (i = 1; i <= 1000000; i++) printf "社員%d,%d\n", i, (i * 7919) % 500000 + 1000 }' \
    >"$work/big.csv"
for signal in INT TERM; do
    want=$((128 + $(kill -l "$signal")))

    # While reading standard input from a pipe: the copy kept for a second
    # look, and the spool of the rows, are open and have no name.
    dir=$work/reading-$signal
    mkdir "$dir"
    echo "the old report" >"$dir/out.csv"
    mkfifo "$work/feed"
    env --default-signal=INT,TERM "$cli" -o "$dir/out.csv" - <"$work/feed" 2>"$dir/err" &
    pid=$!
    pids+=("$pid")
    exec 3>"$work/feed" # a writer that writes nothing: the command waits for more
    rm "$work/feed"
    for _ in $(seq 1 200); do
        has_open_file_in "$pid" "$TMPDIR" && break
        sleep 0.05
    done
    has_open_file_in "$pid" "$TMPDIR" || fail "SIG$signal while reading: the run holds no temporary file"
    for fd in /proc/"$pid"/fd/*; do
        target=$(readlink "$fd" 2>/dev/null) || continue
        case $target in "$TMPDIR"/*)
            case $target in *" (deleted)") ;; *) fail "a temporary file has a name: $target" ;; esac
            [ "$(stat -L -c '%a' "$fd")" = 600 ] || fail "a temporary file is $(stat -L -c '%a' "$fd")"
            ;;
        esac
    done
    [ -z "$(ls -A "$TMPDIR")" ] || fail "SIG$signal while reading: TMPDIR holds $(ls -A "$TMPDIR")"
    kill -s "$signal" "$pid"
    wait "$pid"
    got=$?
    [ "$got" -eq "$want" ] || fail "SIG$signal while reading: exit status $got, expected $want"
    [ -z "$(ls -A "$TMPDIR")" ] || fail "SIG$signal while reading left $(ls -A "$TMPDIR")"
    exec 3>&-
    [ "$(ls "$dir")" = "err
out.csv" ] || fail "SIG$signal while reading left $(ls "$dir")"

    # While writing -o: its temporary file beside the target goes, and the
    # old file stays as it was.
    dir=$work/writing-$signal
    mkdir "$dir"
    echo "the old report" >"$dir/out.csv"
    env --default-signal=INT,TERM "$cli" -f csv -o "$dir/out.csv" "$work/big.csv" 2>"$dir/err" &
    pid=$!
    pids+=("$pid")
    caught=
    for _ in $(seq 1 2000); do
        compgen -G "$dir/out.csv.tmp-*" >/dev/null && caught=yes && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.005
    done
    [ -n "$caught" ] || fail "SIG$signal while writing: the run was not caught writing"
    show "SIG$signal while writing -o, before the signal" "$dir"
    kill -s "$signal" "$pid"
    wait "$pid"
    got=$?
    show "after" "$dir"
    [ "$got" -eq "$want" ] || fail "SIG$signal while writing: exit status $got, expected $want"
    compgen -G "$dir/out.csv.tmp-*" >/dev/null && fail "SIG$signal while writing left its temporary file"
    [ "$(cat "$dir/out.csv")" = "the old report" ] || fail "SIG$signal while writing changed the old file"
done

[ "$failures" -eq 0 ] && echo "output files: modes, links, refusals and interrupts as expected"
exit "$failures"
