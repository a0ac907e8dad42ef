#!/usr/bin/env bash
# Takes docs/screenshot.png: builds the screenshot program and runs it with the real window on a
# virtual X display (Xvfb) under the GBK locale, the program's own setting.
# Usage: scripts/screenshot.sh [BUILD_DIR]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
locale_name=zh_CN.GBK
output=docs/screenshot.png

if ! command -v xvfb-run >/dev/null; then
    echo "screenshot.sh: xvfb-run is missing; run scripts/install-deps.sh" >&2
    exit 1
fi
if ! locale -a 2>/dev/null | grep -qix "$locale_name"; then
    echo "screenshot.sh: the locale $locale_name is missing; run scripts/install-deps.sh" >&2
    exit 1
fi

if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
fi
cmake --build "$build" --target plenmor-screenshot -j2
program=$(find "$build" -type f -name plenmor-screenshot -perm -u+x | head -n 1)
if [ -z "$program" ]; then
    echo "screenshot.sh: plenmor-screenshot was not built in $build" >&2
    exit 1
fi

mkdir -p "$(dirname "$output")"
# The shot goes to a temporary file first, so a failed run leaves the old screenshot in place.
shot=$(mktemp --suffix=.png)
trap 'rm -f "$shot"' EXIT
# A screen larger than the window, 24-bit colour; -a picks a free display number.
LANG=$locale_name LC_ALL=$locale_name QT_QPA_PLATFORM=xcb \
    xvfb-run -a -s "-screen 0 1024x700x24 -nolisten tcp" "$program" "$shot"
install -m 644 "$shot" "$output"
echo "screenshot.sh: wrote $output"
