#!/usr/bin/env bash
# The folders are layers: each may include only headers of its own folder and
# of the folders below it. Every project include names its folder from the
# source root ("core/cash_rule.h"), so the folder in the line is the layer.
# Lists every include that reaches upwards, and every project header included
# by its bare name.
# Usage: layering_test.sh SOURCE_DIR
set -u
cd "${1:?usage: layering_test.sh SOURCE_DIR}"
layers=(core batch resources ui about print sheet count cli app)

declare -A level
for i in "${!layers[@]}"; do
    level[${layers[$i]}]=$i
done

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# Bare names of headers that live in a layer: an include without a folder that
# names one of them is a project include that hides its room.
declare -A bare
while IFS= read -r header; do
    name=$(basename "${header%.in}")
    bare[$name]=${header%.in}
done < <(find "${layers[@]}" tests bench -name '*.h' -o -name '*.h.in' -o -name '*.inc' 2>/dev/null)
bare[images.h]=resources/images.h # generated in the build

for dir in "${layers[@]}" tests bench; do
    [ -d "$dir" ] || continue
    while IFS=: read -r file _ header; do
        header=${header#*\"}
        header=${header%\"*}
        case $header in
        */*)
            room=${header%%/*}
            [ -n "${level[$dir]:-}" ] || continue # tests and bench may use every layer
            if [ -z "${level[$room]:-}" ]; then
                fail "$file includes $header from $room/, which is no layer"
            elif [ "${level[$room]}" -gt "${level[$dir]}" ]; then
                fail "$file includes $header from $room/, a layer above $dir/"
            fi
            ;;
        *.moc) ;;
        *)
            if [ -n "${bare[$header]:-}" ]; then
                fail "$file includes $header by its bare name: write \"${bare[$header]}\""
            fi
            ;;
        esac
    done < <(grep -rn '^#include "' "$dir" --include='*.cpp' --include='*.h' --include='*.in')
done
[ "$failures" -eq 0 ] && echo "layering: every include names its layer, and none reaches a layer above its own"
exit "$failures"
