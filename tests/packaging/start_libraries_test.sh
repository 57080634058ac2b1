#!/usr/bin/env bash
# The workbook libraries (libzip, libxlsxwriter and what they bring) are
# loaded when a workbook is first read or written, never with a program:
# none of them may be among the libraries the loader maps at start.
# Usage: start_libraries_test.sh PROGRAM...
set -euo pipefail
status=0
for program in "$@"; do
    loaded=$(ldd "$program")
    for library in libzip libxlsxwriter; do
        if grep -q "$library\." <<< "$loaded"; then
            echo "$program loads $library at start:" >&2
            grep "$library\." <<< "$loaded" >&2
            status=1
        fi
    done
done
[ "$status" = 0 ] && echo "no workbook library at start: $*"
exit "$status"
