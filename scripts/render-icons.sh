#!/usr/bin/env bash
# Renders the program's icon (packaging/icons/cash.svg) into the PNG sizes that
# the package and the window icon use. The PNGs are committed; run this after
# changing the drawing. Needs rsvg-convert (Debian package librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")/../packaging/icons"
for size in 16 24 32 48 64 128 256; do
    rsvg-convert -w "$size" -h "$size" -o "cash-$size.png" cash.svg
done
