#!/usr/bin/env bash
# Coverage-guided fuzzing of the readers of bytes, with clang's libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer, in a build folder of its own (build-fuzz/).
#
#   scripts/fuzz.sh --list            names the targets
#   scripts/fuzz.sh TARGET MINUTES    a campaign on one target: inputs that reach new coverage
#                                     join its seeds; an input that finds a fault joins its
#                                     regressions (replayed by the ordinary test builds) and the
#                                     exit status is 1
#   scripts/fuzz.sh --ci [SECONDS]    every target for SECONDS (30) from the inputs it keeps,
#                                     changing nothing in the tree; exit status 1 on a finding
#
# Each target keeps its inputs in <folder>/seeds and <folder>/regressions beside its tests.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${PLENMOR_FUZZ_BUILD:-build-fuzz}

build_fuzzers() {
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
        -DPLENMOR_FUZZ=ON -DPLENMOR_SANITIZE=ON -DPLENMOR_BUILD_GUI=OFF -DPLENMOR_BUILD_BENCH=OFF \
        >/dev/null
    cmake --build "$build" --target plenmor_fuzzers
}

targets() {
    for conf in "$build"/fuzzers/*.conf; do basename "$conf" .conf; done
}

# run TARGET SECONDS WORK_FOLDER ARTIFACT_FOLDER: the fuzzer's own status.
run() {
    local corpus options
    # shellcheck disable=SC1090
    source "$build/fuzzers/$1.conf"
    local kept=()
    for folder in "$corpus/seeds" "$corpus/regressions"; do
        [ -d "$folder" ] && kept+=("$folder")
    done
    # shellcheck disable=SC2086
    "$build/fuzzers/$1" $options -max_total_time="$2" -print_final_stats=1 \
        -artifact_prefix="$4/" "$3" "${kept[@]}"
}

corpus_of() {
    local corpus options
    # shellcheck disable=SC1090
    source "$build/fuzzers/$1.conf"
    echo "$corpus"
}

campaign() { # TARGET MINUTES
    local work artifacts corpus status=0
    work=$(mktemp -d) artifacts=$(mktemp -d)
    corpus=$(corpus_of "$1")
    run "$1" $(($2 * 60)) "$work" "$artifacts" || status=$?
    if [ "$status" -ne 0 ]; then
        mkdir -p "$corpus/regressions"
        for found in "$artifacts"/*; do
            [ -e "$found" ] || continue
            cp "$found" "$corpus/regressions/$1-$(basename "$found")"
            echo "fuzz: $1 found a fault; its input is $corpus/regressions/$1-$(basename "$found")"
        done
        rm -rf "$work" "$artifacts"
        return 1
    fi
    mkdir -p "$corpus/seeds"
    "$build/fuzzers/$1" -merge=1 "$corpus/seeds" "$work" 2>&1 | grep -E '^MERGE-OUTER: [0-9]+ new files' || true
    rm -rf "$work" "$artifacts"
    echo "fuzz: $1 ran $2 minutes with no finding"
}

ci() { # SECONDS
    local failed=() work artifacts
    for target in $(targets); do
        work=$(mktemp -d) artifacts=$(mktemp -d)
        echo "fuzz: $target for $1 s"
        if ! run "$target" "$1" "$work" "$artifacts" 2>"$work.log"; then
            tail -n 60 "$work.log"
            for found in "$artifacts"/*; do
                [ -e "$found" ] && { echo "input $(basename "$found"):"; od -A x -t x1z "$found" | head -n 40; }
            done
            failed+=("$target")
        else
            grep -E '^(stat::number_of_executed_units|stat::new_units_added|#[0-9]+ +DONE)' "$work.log" || true
        fi
        rm -rf "$work" "$work.log" "$artifacts"
    done
    if [ ${#failed[@]} -gt 0 ]; then
        echo "fuzz: findings in ${failed[*]}"
        return 1
    fi
    echo "fuzz: every target ran $1 s with no finding"
}

case "${1:-}" in
    --list) build_fuzzers >/dev/null; targets ;;
    --ci) build_fuzzers; ci "${2:-30}" ;;
    ""|-h|--help) sed -n '2,14p' "$0" | sed 's/^# \{0,1\}//' ;;
    *)
        [ $# -eq 2 ] || { echo "usage: scripts/fuzz.sh TARGET MINUTES | --list | --ci [SECONDS]" >&2; exit 2; }
        build_fuzzers
        [ -e "$build/fuzzers/$1.conf" ] || { echo "fuzz: no target '$1'; scripts/fuzz.sh --list names them" >&2; exit 2; }
        campaign "$1" "$2"
        ;;
esac
