#!/usr/bin/env bash
# Times the main window on a large document and on one long line, and takes its peak memory, on
# Qt's offscreen platform under the GBK locale: each case of plenmor-window-bench in its own
# process, each figure beside its baseline from the same run.
#
# Usage: bench/window.sh [BUILD_FOLDER]   (default: build/ at the top of the repository)
# Environment: DOCUMENT_MB (default 100), LINE_MB (20) and PASTE_MB (10), the sizes of the
# generated files; CASES (default "document line paste"); LIMIT, the seconds a timed step may take
# before the run of its case ends (default 60); BENCH_DATA (default bench/data/window, which git
# ignores); KEEP_DATA=1 keeps the generated files for the next run.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
bench=$build/plenmor-window-bench
data=${BENCH_DATA:-$here/data/window}
limit=${LIMIT:-60}

[ -x "$bench" ] || { echo "window.sh: $bench is missing; build first" >&2; exit 2; }
locale -a 2>/dev/null | grep -qix 'zh_CN.gbk' \
    || { echo "window.sh: the zh_CN.GBK locale is missing (scripts/install-deps.sh)" >&2; exit 2; }

python3 "$here/make_window_data.py" --document-mb "${DOCUMENT_MB:-100}" \
    --line-mb "${LINE_MB:-20}" --paste-mb "${PASTE_MB:-10}" "$data" || exit 2
[ "${KEEP_DATA:-0}" = 1 ] || trap 'rm -rf "$data"' EXIT
# Freshly written data is still being written back to the disk: the write-back is finished
# first, so that it does not run during the timed steps.
sync

export QT_QPA_PLATFORM=offscreen LANG=zh_CN.GBK LC_ALL=zh_CN.GBK
run() { "$bench" --data "$data" --limit "$limit" "$@"; }

printf '%-58s %11s %11s %8s %11s  %s\n' measure figure baseline ratio target result
empty=$(run --case empty) || { echo "window.sh: the empty case failed" >&2; exit 2; }
echo "$empty"
empty_kib=$(awk '{ print $(NF - 4) }' <<<"$empty")

failures=0
for case in ${CASES:-document line paste}; do
    echo "-- $case ($(stat -c %s "$data/$case.txt") bytes)"
    run --case "$case" --empty-peak "$empty_kib"
    status=$?
    [ $status = 0 ] || failures=$((failures + 1))
    [ $status = 3 ] && echo "   (the figures after it were not taken)"
done
exit $((failures > 0))
