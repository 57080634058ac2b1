#!/usr/bin/env bash
# The folders are layers: each may include only headers of its own folder and
# of the folders below it. Lists every include that reaches upwards.
# Usage: layering_test.sh SOURCE_DIR
set -u
cd "${1:?usage: layering_test.sh SOURCE_DIR}"
layers=(core batch resources ui about print sheet count cli app)

declare -A owner
for i in "${!layers[@]}"; do
    dir=${layers[$i]}
    [ -d "$dir" ] || continue
    while IFS= read -r header; do
        owner[$(basename "${header%.in}")]=$i
    done < <(find "$dir" -name '*.h' -o -name '*.h.in')
done
owner[images.h]=2 # generated in resources/

failures=0
for i in "${!layers[@]}"; do
    dir=${layers[$i]}
    [ -d "$dir" ] || continue
    while IFS=: read -r file _ header; do
        header=${header#*\"}
        header=${header%\"*}
        level=${owner[$(basename "$header")]:-}
        if [ -n "$level" ] && [ "$level" -gt "$i" ]; then
            echo "FAIL: $file includes $header from ${layers[$level]}/, a layer above ${dir}/"
            failures=$((failures + 1))
        fi
    done < <(grep -rn '^#include "' "$dir" --include='*.cpp' --include='*.h')
done
[ "$failures" -eq 0 ] && echo "layering: no include reaches a layer above its own"
exit "$failures"
