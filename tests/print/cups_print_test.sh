#!/usr/bin/env bash
# The real print path once: starts a private CUPS scheduler with two queues,
# prints a 金種表 grouped by department to each through Qt's print support,
# checks the files that come out, and stops the scheduler (also when a step
# fails).
#  - a virtual PDF printer (cups-pdf): the job goes through the filters a
#    real printer's does (pdftopdf, pdftops, Ghostscript); its PDF must have
#    the pages and the paper. Its text is not checked: the PostScript step
#    turns the embedded faces into Type 3 glyphs without their characters.
#  - a raw queue whose backend (a small script of its own) writes the job into
#    a file as the scheduler got it; its text is checked.
# Usage: cups_print_test.sh PRINT_TEST_BINARY PAYROLL_FIXTURE
# Exits 77 (skipped) only where it cannot run: not root (the scheduler runs
# its filters as user lp and the PDF backend as root) or the packages of
# scripts/packages.sh are missing.
set -u
test_binary=${1:?usage: cups_print_test.sh PRINT_TEST_BINARY PAYROLL_FIXTURE}
fixture=${2:?usage: cups_print_test.sh PRINT_TEST_BINARY PAYROLL_FIXTURE}

skip() {
    echo "SKIP: $*"
    exit 77
}
[ "$(id -u)" -eq 0 ] || skip "needs root: the scheduler switches to user lp and runs the PDF backend as root"
for tool in cupsd lpadmin lpstat pdfinfo pdftotext; do
    command -v "$tool" >/dev/null || skip "$tool is missing (scripts/packages.sh installs it)"
done
ppd=/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd
[ -x /usr/lib/cups/backend/cups-pdf ] && [ -f "$ppd" ] ||
    skip "the virtual PDF printer is missing (printer-driver-cups-pdf)"

dir=$(mktemp -d /tmp/tallivo-cups.XXXXXX)
queue="tallivo-test-$$"
raw_queue="$queue-raw"
# The PDF backend reads a configuration per queue from /etc/cups; this one
# sends the file into the test's own folder.
pdf_conf="/etc/cups/cups-pdf-$queue.conf"
cupsd_pid=
stop() {
    if [ -n "$cupsd_pid" ]; then
        kill "$cupsd_pid" 2>/dev/null
        wait "$cupsd_pid" 2>/dev/null
    fi
    rm -f "$pdf_conf"
    rm -rf "$dir"
}
trap stop EXIT
trap 'exit 1' INT TERM HUP
fail() {
    {
        echo "FAIL: $*"
        echo "--- scheduler log"
        tail -n 30 "$dir/log/error_log" 2>/dev/null
    } >&2
    exit 1
}

mkdir -p "$dir"/{etc,run,spool,cache,state,tmp,log,out,raw,pdf-spool,bin/backend}
# The scheduler's programs are the system's, with one backend more: it writes
# the job as it arrives into a file.
for part in /usr/lib/cups/*; do
    [ "$(basename "$part")" = backend ] || ln -s "$part" "$dir/bin/"
done
ln -s /usr/lib/cups/backend/cups-pdf "$dir/bin/backend/cups-pdf"
cat >"$dir/bin/backend/tallivo-file" <<'EOF'
#!/bin/sh
# Usage (by the scheduler): tallivo-file JOB USER TITLE COPIES OPTIONS [FILE]
[ $# -eq 0 ] && exit 0
cat "${6:-/dev/stdin}" >"${DEVICE_URI#tallivo-file:}"
EOF
chmod 0755 "$dir/bin" "$dir/bin/backend" "$dir/bin/backend/tallivo-file"
chgrp lp "$dir"/{etc,spool,cache,state,tmp,log,raw}
chmod 0775 "$dir"/{spool,cache,state,tmp,log,raw}
chmod 0755 "$dir" "$dir/etc"
cat >"$dir/cupsd.conf" <<EOF
Listen $dir/run/cups.sock
LogLevel info
Browsing No
WebInterface No
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order allow,deny
    Allow all
  </Limit>
</Policy>
EOF
cat >"$dir/cups-files.conf" <<EOF
ServerRoot $dir/etc
RequestRoot $dir/spool
CacheDir $dir/cache
StateDir $dir/state
TempDir $dir/tmp
ServerBin $dir/bin
DataDir /usr/share/cups
Printcap $dir/printcap
User lp
Group lp
ErrorLog $dir/log/error_log
AccessLog $dir/log/access_log
PageLog $dir/log/page_log
EOF
cat >"$pdf_conf" <<EOF
Out $dir/out
Spool $dir/pdf-spool
Log $dir/log
EOF

cupsd -t -c "$dir/cupsd.conf" -s "$dir/cups-files.conf" >"$dir/log/check" 2>&1 ||
    fail "the scheduler refuses its configuration: $(cat "$dir/log/check")"
cupsd -f -c "$dir/cupsd.conf" -s "$dir/cups-files.conf" >"$dir/log/stdout" 2>&1 &
cupsd_pid=$!
export CUPS_SERVER="$dir/run/cups.sock"
for _ in $(seq 1 100); do
    lpstat -r >/dev/null 2>&1 && break
    kill -0 "$cupsd_pid" 2>/dev/null || fail "the scheduler ended: $(cat "$dir/log/stdout")"
    sleep 0.1
done
lpstat -r >/dev/null 2>&1 || fail "the scheduler does not answer on $CUPS_SERVER"
# (lpadmin warns that printer drivers are deprecated; the warning is harmless.)
# (lpadmin warns that printer drivers and raw queues are deprecated; harmless here.)
lpadmin -p "$queue" -E -v "cups-pdf:/$queue" -P "$ppd" 2>/dev/null ||
    fail "cannot add the PDF printer"
lpadmin -p "$raw_queue" -E -v "tallivo-file:$dir/raw/job.pdf" 2>/dev/null ||
    fail "cannot add the raw queue"

echo "== Printing through queues $queue and $raw_queue"
TALLIVO_CUPS_QUEUES="$queue $raw_queue" timeout 120 "$test_binary" || fail "the print test failed"

# Waits for a queue to finish its jobs and for a file to come out.
wait_for() {
    local queue=$1 folder=$2 file=
    for _ in $(seq 1 600); do
        file=$(find "$folder" -name '*.pdf' -size +0 | head -n 1)
        [ -n "$file" ] && [ -z "$(lpstat -o "$queue" 2>/dev/null)" ] && break
        sleep 0.1
    done
    [ -n "$file" ] || fail "nothing came out of $queue; jobs: $(lpstat -W all -o 2>&1)"
    echo "$file"
}
pages_of() { pdfinfo "$1" | awk '/^Pages:/ { print $2 }'; }

pdf=$(wait_for "$queue" "$dir/out") || exit 1
pages=$(pages_of "$pdf")
[ "$pages" = 9 ] || fail "the virtual printer's 金種表 has ${pages:-no} pages, not 9"
size=$(pdfinfo "$pdf" | awk '/^Page size:/ { printf "%.0f x %.0f", $3, $5 }')
[ "$size" = "595 x 842" ] || fail "the virtual printer's pages are $size points, not A4"
echo "PASS: $queue (cups-pdf): $pages pages, A4"

raw=$(wait_for "$raw_queue" "$dir/raw") || exit 1
pages=$(pages_of "$raw")
[ "$pages" = 9 ] || fail "the raw queue's 金種表 has ${pages:-no} pages, not 9"
text=$(pdftotext -layout "$raw" -)
for expected in "金種表" "2026年12月分" "1 / 9" "9 / 9" "115,697,029" "所属別集計"; do
    grep -qF -- "$expected" <<<"$text" || fail "the printed pages lack '$expected'"
done
# Every page says whose it is and has its stamp boxes.
for page in $(seq 1 9); do
    page_text=$(pdftotext -layout -f "$page" -l "$page" "$raw" -)
    for expected in "株式会社タリボ商事" "承認" "$page / 9"; do
        grep -qF -- "$expected" <<<"$page_text" || fail "page $page lacks '$expected'"
    done
done
# Each department's subtotal: its people and amount as the fixture sums them.
sums=$(tail -n +2 "$fixture" | awk -F, -f "$(dirname "$0")/department_sums.awk")
[ "$(wc -l <<<"$sums")" = 4 ] || fail "the fixture's departments: $sums"
while read -r department people amount; do
    grep -qE -- "$department 計（${people}名） +$amount " <<<"$text" ||
        fail "no subtotal '$department 計（${people}名） $amount' on the printed pages"
done <<<"$sums"
# Names as drawn, without the spaces and line breaks a long one wraps with.
flat=$(pdftotext -raw "$raw" - | tr -d ' \n')
missing=$(tail -n +2 "$fixture" | cut -d, -f2 | while read -r name; do
    grep -qF -- "${name// /}" <<<"$flat" || echo "$name"
done)
[ -z "$missing" ] || fail "names missing from the printed pages: $missing"
echo "PASS: $raw_queue (file): $pages pages, every name, the departments and the total"
