#!/usr/bin/env bash
# Measures the code page teller on its prose corpus and then on a corpus written from the
# translations and manual pages installed on this machine (short strings with thin evidence, as
# in users' files), cut from 60 bytes up as users' files are; prints both tables and targets.
#
# Usage: bench/teller.sh [BUILD_FOLDER] [-- BENCH_OPTIONS...]   (default: build/ at the top of
# the repository; BENCH_OPTIONS, such as --wrong, go to both runs)
# Environment: CORPUS (the generated corpus, default bench/data/teller-corpus, which git
# ignores); REMAKE=1 writes it again even when it is there.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$here/../build
if [ $# -gt 0 ] && [ "$1" != -- ]; then
    build=$1
    shift
fi
[ "${1:-}" = -- ] && shift
bench=$(cd "$build" && pwd)/plenmor-teller-bench
corpus=${CORPUS:-$here/data/teller-corpus}

[ -x "$bench" ] || { echo "teller.sh: $bench is missing; build first" >&2; exit 2; }
if [ "${REMAKE:-0}" = 1 ] || [ ! -f "$corpus/code-pages.txt" ]; then
    rm -rf "$corpus"
    python3 "$here/make_teller_corpus.py" "$corpus" || exit 2
fi

failures=0
echo "== the prose corpus"
"$bench" "$@" || failures=$((failures + 1))
echo
echo "== the corpus of installed translations and manual pages ($corpus)"
"$bench" --corpus "$corpus" --smallest 60 "$@" || failures=$((failures + 1))
exit $((failures > 0))
