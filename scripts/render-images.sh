#!/usr/bin/env bash
# Renders the program's PNG images from their SVG drawings in resources/images.
# The PNGs are committed, so building needs no SVG renderer; run this after
# changing a drawing (needs Debian's librsvg2-bin).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../resources/images"
rsvg-convert -w 32 -h 32 tallivo.svg -o tallivo-32.png
rsvg-convert -w 144 -h 99 logo.svg -o logo.png
rsvg-convert -w 122 -h 36 title.svg -o title.png
for size in 16 24 48 64 128 256; do
    mkdir -p ../../packaging/icons/${size}x${size}
    rsvg-convert -w $size -h $size tallivo.svg -o ../../packaging/icons/${size}x${size}/tallivo.png
done
