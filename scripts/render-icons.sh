#!/usr/bin/env bash
# Renders the main icon's PNGs (16, 32, 48 px) from resources/icons/plenmor.svg.
# The results are committed, so the build does not need the tool; run this again after changing
# the SVG. Needs rsvg-convert (Debian package librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")/../resources"

if ! command -v rsvg-convert >/dev/null; then
    echo "render-icons.sh: rsvg-convert is missing; install librsvg2-bin" >&2
    exit 1
fi

for size in 16 32 48; do
    rsvg-convert --width "$size" --height "$size" --format png \
        --output "icons/plenmor-$size.png" icons/plenmor.svg
done
