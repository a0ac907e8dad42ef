#!/usr/bin/env bash
# Renders the main icon's PNGs (16, 32, 48 px) and the Windows icon file from resources/icons/plenmor.svg.
# The results are committed, so the build needs neither tool; run this again after changing the SVG.
# Needs rsvg-convert (Debian package librsvg2-bin) and ImageMagick's convert (package imagemagick).
set -euo pipefail
cd "$(dirname "$0")/../resources"

for tool in rsvg-convert convert; do
    if ! command -v "$tool" >/dev/null; then
        echo "render-icons.sh: $tool is missing; install librsvg2-bin and imagemagick" >&2
        exit 1
    fi
done

pngs=()
for size in 16 32 48; do
    rsvg-convert --width "$size" --height "$size" --format png \
        --output "icons/plenmor-$size.png" icons/plenmor.svg
    pngs+=("icons/plenmor-$size.png")
done

# One icon file holding every size, each with its alpha channel; -strip keeps dates out of it.
convert "${pngs[@]}" -strip Project1.ico
