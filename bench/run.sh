#!/usr/bin/env bash
# Measures plenmor-join against cat and gawk, its peak memory (also on a join of about 2 GB), its
# conversion of a large GBK file to UTF-8 against iconv, and the in-memory throughput of adding
# text against memcpy, all in one run; checks the joined bytes against an independent reference
# (and the converted ones against iconv's) and prints the ratios with their targets.
#
# Usage: bench/run.sh [BUILD_FOLDER]   (default: build/ at the top of the repository)
# Environment: RUNS (timed runs of each command, default 5), FILES and TOTAL_MB (the generated
# data, default 200 files, about 500 MB), BIG_COPIES (the big join adds the whole set this many
# times, default 4; 0 leaves it out), GBK_MB (the size of the GBK file converted, default 200),
# BENCH_DATA (where data and outputs go, default bench/data/,
# which git ignores), JOIN (another plenmor-join to time, such as an older build).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
join=${JOIN:-$build/plenmor-join}
bench=$build/plenmor-bench
runs=${RUNS:-5}
data=${BENCH_DATA:-$here/data}
input=$data/input
output=$data/output

for program in "$join" "$bench"; do
    [ -x "$program" ] || { echo "run.sh: $program is missing; build first" >&2; exit 2; }
done
[ -x /usr/bin/time ] || { echo "run.sh: /usr/bin/time is missing (Debian package time)" >&2; exit 2; }

python3 "$here/make_join_data.py" --files "${FILES:-200}" --total-mb "${TOTAL_MB:-500}" "$input"
files=("$input"/*.txt)
rm -rf "$output"
mkdir -p "$output"
# The joined outputs are as large as the input; only the generated input is kept for next time.
trap 'rm -f "$output"/*.txt' EXIT

# Everything is read from the page cache, as cat will read it: one untimed pass first.
cat "${files[@]}" >/dev/null
input_bytes=$(cat "${files[@]}" | wc -c)

# "WALL CPU": the microseconds one run of a command takes, on the clock and in processor time
# (user + system, which other programs on a shared machine disturb less), with its standard
# output sent to TARGET. The outputs of earlier runs are removed and their writes flushed first,
# so that no run pays for another's write-back.
measure() { # TARGET COMMAND...
    local target=$1
    shift
    rm -f "$output/cat.txt" "$output/join.txt" "$output/join-o.txt" "$output/iconv.txt" \
        "$output/convert.txt"
    sync
    local start end
    start=$(date +%s%N)
    /usr/bin/time -f '%U %S' -o "$output/cpu.txt" "$@" >"$target"
    end=$(date +%s%N)
    awk -v wall=$(((end - start) / 1000)) '{ printf "%d %d\n", wall, ($1 + $2) * 1e6 }' \
        "$output/cpu.txt"
}

median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
ratio() { # n/a when a figure is missing (an older build without that benchmark)
    if [ -z "$1" ] || [ -z "$2" ]; then echo n/a; else awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; fi
}
seconds() { awk -v us="$1" 'BEGIN { printf "%.3f s", us / 1e6 }'; }

# gawk's own way of rewriting every break as CR LF, for comparison (it knows no lead bytes).
awk_program='BEGIN { RS = "\r\n|\r|\n"; ORS = "\r\n" } 1'

# The large GBK file converted to UTF-8, by iconv and by the joiner.
gbk_file=$data/gbk/gbk.txt
python3 "$here/make_gbk_data.py" --mb "${GBK_MB:-200}" "$data/gbk"
cat "$gbk_file" >/dev/null
# Its first 50 MB cut into files of about 256 KB at line ends: real text in the join's own code
# page, on which plenmor-bench weighs what telling adds to a join (TellingInJoin/prose).
gbk_files=$data/gbk-files
if [ ! -f "$gbk_files/.stamp" ] || [ "$gbk_file" -nt "$gbk_files/.stamp" ]; then
    rm -rf "$gbk_files"
    mkdir -p "$gbk_files"
    head -c 50000000 "$gbk_file" | (cd "$gbk_files" && split -C 256K -d -a 3 --additional-suffix=.txt - f)
    touch "$gbk_files/.stamp"
fi
cat "$gbk_files"/*.txt >/dev/null

echo "timing $runs runs each over ${#files[@]} files, $input_bytes bytes" >&2
cat_wall=() cat_cpu=() join_wall=() join_cpu=() file_wall=() file_cpu=()
cat_null_wall=() null_wall=() awk_wall=() cat_sync_wall=() convert_join_wall=() cat_gbk_wall=()
iconv_wall=() iconv_cpu=() convert_wall=() convert_cpu=()
for ((run = 1; run <= runs; ++run)); do
    measure "$output/cat.txt" cat "${files[@]}" >"$output/run.txt"
    read -r w c <"$output/run.txt"
    cat_wall+=("$w") cat_cpu+=("$c")
    measure "$output/join.txt" "$join" --code-page GBK "${files[@]}" >"$output/run.txt"
    read -r w c <"$output/run.txt"
    join_wall+=("$w") join_cpu+=("$c")
    measure /dev/null "$join" --code-page GBK -o "$output/join-o.txt" "${files[@]}" >"$output/run.txt"
    read -r w c <"$output/run.txt"
    file_wall+=("$w") file_cpu+=("$c")
    # What flushing the bytes to the disk costs by itself, as -o must: cat, then fsync the file.
    measure "$output/cat.txt" sh -c 'cat "$@" && sync -- "$0"' "$output/cat.txt" "${files[@]}" \
        >"$output/run.txt"
    read -r w c <"$output/run.txt"
    cat_sync_wall+=("$w")
    # What normalising costs over reading alone.
    measure /dev/null cat "${files[@]}" >"$output/run.txt"
    read -r w c <"$output/run.txt"
    cat_null_wall+=("$w")
    measure /dev/null "$join" --code-page GBK "${files[@]}" >"$output/run.txt"
    read -r w c <"$output/run.txt"
    null_wall+=("$w")
    measure "$output/join.txt" gawk "$awk_program" "${files[@]}" >"$output/run.txt"
    read -r w c <"$output/run.txt"
    awk_wall+=("$w")
    # --convert on a file that needs no conversion (real GBK text in a GBK join) must keep the
    # joiner's speed: beside cat of the same file. (The generated files above are random byte
    # pairs, which the teller rightly does not tell as GBK.)
    measure "$output/cat.txt" cat "$gbk_file" >"$output/run.txt"
    read -r w c <"$output/run.txt"
    cat_gbk_wall+=("$w")
    measure "$output/join.txt" "$join" --code-page GBK --convert "$gbk_file" >"$output/run.txt"
    read -r w c <"$output/run.txt"
    convert_join_wall+=("$w")
    # Converting the large GBK file to UTF-8, joining included, beside iconv alone.
    measure "$output/iconv.txt" iconv -f GBK -t UTF-8 "$gbk_file" >"$output/run.txt"
    read -r w c <"$output/run.txt"
    iconv_wall+=("$w") iconv_cpu+=("$c")
    measure "$output/convert.txt" "$join" --code-page UTF-8 --convert "$gbk_file" \
        >"$output/run.txt" 2>"$output/convert-warnings.txt"
    read -r w c <"$output/run.txt"
    convert_wall+=("$w") convert_cpu+=("$c")
done
cat_time=$(median "${cat_wall[@]}")
join_time=$(median "${join_wall[@]}")
join_file_time=$(median "${file_wall[@]}")
cat_sync_time=$(median "${cat_sync_wall[@]}")
cat_null_time=$(median "${cat_null_wall[@]}")
join_null_time=$(median "${null_wall[@]}")
awk_time=$(median "${awk_wall[@]}")
convert_join_time=$(median "${convert_join_wall[@]}")
cat_gbk_time=$(median "${cat_gbk_wall[@]}")
iconv_time=$(median "${iconv_wall[@]}")
iconv_cpu_time=$(median "${iconv_cpu[@]}")
convert_time=$(median "${convert_wall[@]}")
convert_cpu_time=$(median "${convert_cpu[@]}")
gbk_bytes=$(stat -c %s "$gbk_file")

# The converted bytes against iconv's: the file has CR LF breaks only, so joining changes nothing.
converted_identical=yes
"$join" --code-page UTF-8 --convert -o "$output/convert.txt" "$gbk_file" 2>/dev/null
iconv -f GBK -t UTF-8 "$gbk_file" >"$output/iconv.txt"
cmp "$output/convert.txt" "$output/iconv.txt" >&2 || converted_identical=no
rm -f "$output/convert.txt" "$output/iconv.txt"
cat_cpu_time=$(median "${cat_cpu[@]}")
join_cpu_time=$(median "${join_cpu[@]}")

# Peak memory (maximum resident set) of a run to standard output.
rm -f "$output/join.txt"
peak_kib=$(/usr/bin/time -f %M -o "$output/time.txt" "$join" --code-page GBK "${files[@]}" \
    >"$output/join.txt" && cat "$output/time.txt")
output_bytes=$(stat -c %s "$output/join.txt")

# The joined bytes against the reference; -o must give the same bytes.
echo "computing the expected output with reference_join.py" >&2
"$join" --code-page GBK -o "$output/join-o.txt" "${files[@]}"
python3 "$here/reference_join.py" "$output/expected.txt" "${files[@]}"
identical=yes
cmp "$output/join.txt" "$output/expected.txt" >&2 || identical=no
cmp "$output/join-o.txt" "$output/expected.txt" >&2 || identical=no
rm -f "$output/join.txt" "$output/join-o.txt" "$output/expected.txt"

# Peak memory on a join of about 2 GB: the whole set named BIG_COPIES times over, into a file
# that is removed right after. A joiner that cannot join that much shows its message instead.
big_copies=${BIG_COPIES:-4}
big_peak_kib=none big_bytes=0
if ((big_copies > 0)); then
    big_files=()
    for ((copy = 0; copy < big_copies; ++copy)); do big_files+=("${files[@]}"); done
    echo "joining $big_copies copies of the set for the peak memory of a big join" >&2
    if /usr/bin/time -f %M -o "$output/time.txt" "$join" --code-page GBK -o "$output/big.txt" \
        "${big_files[@]}"; then
        big_peak_kib=$(cat "$output/time.txt")
        big_bytes=$(stat -c %s "$output/big.txt")
    fi
    rm -f "$output/big.txt"
fi

# In-memory throughput, median of three repetitions. Google Benchmark counts bytes per second of
# processor time, which other programs on a shared machine disturb less than the clock.
echo "running plenmor-bench" >&2
BENCH_DATA=$data "$bench" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true \
    --benchmark_out="$output/bench.json" --benchmark_out_format=json >&2
throughput() {
    python3 - "$output/bench.json" "$1" <<'PYTHON'
import json, sys
report = json.load(open(sys.argv[1]))
for entry in report["benchmarks"]:
    if entry["name"] == sys.argv[2] + "_median":
        print(entry["bytes_per_second"])
        break
else:
    print("no median for " + sys.argv[2], file=sys.stderr)
PYTHON
}
# A counter of a benchmark's median, such as TellingInJoin's share of telling.
counter() {
    python3 - "$output/bench.json" "$1" "$2" <<'PYTHON'
import json, sys
report = json.load(open(sys.argv[1]))
for entry in report["benchmarks"]:
    if entry["name"] == sys.argv[2] + "_median" and sys.argv[3] in entry:
        print("%.3f" % entry[sys.argv[3]])
        break
else:
    print("no " + sys.argv[3] + " for " + sys.argv[2], file=sys.stderr)
PYTHON
}
telling_prose=$(counter TellingInJoin/prose telling_share)
telling_pairs=$(counter TellingInJoin/pairs telling_share)
ascii_ratio=$(ratio "$(throughput NormalizeAndAppend/ascii)" "$(throughput Memcpy/ascii)")
gbk_ratio=$(ratio "$(throughput NormalizeAndAppend/gbk)" "$(throughput Memcpy/gbk)")
ascii_files_ratio=$(ratio "$(throughput NormalizeAndAppendFiles/ascii)" "$(throughput Memcpy/ascii)")
gbk_files_ratio=$(ratio "$(throughput NormalizeAndAppendFiles/gbk)" "$(throughput Memcpy/gbk)")
ascii_pieces_ratio=$(ratio "$(throughput NormalizePieces/ascii)" "$(throughput Memcpy/ascii)")
gbk_pieces_ratio=$(ratio "$(throughput NormalizePieces/gbk)" "$(throughput Memcpy/gbk)")

time_ratio=$(ratio "$join_time" "$cat_time")
cpu_ratio=$(ratio "$join_cpu_time" "$cat_cpu_time")
file_ratio=$(ratio "$join_file_time" "$cat_time")
sync_ratio=$(ratio "$cat_sync_time" "$cat_time")
file_sync_ratio=$(ratio "$join_file_time" "$cat_sync_time")
null_ratio=$(ratio "$join_null_time" "$cat_null_time")
awk_ratio=$(ratio "$join_time" "$awk_time")
convert_join_ratio=$(ratio "$convert_join_time" "$cat_gbk_time")
convert_ratio=$(ratio "$convert_time" "$iconv_time")
convert_cpu_ratio=$(ratio "$convert_cpu_time" "$iconv_cpu_time")
peak_mb=$(awk -v k="$peak_kib" 'BEGIN { printf "%.1f", k / 1024 }')
big_peak_mb=$big_peak_kib
[ "$big_peak_kib" = none ] || big_peak_mb=$(awk -v k="$big_peak_kib" 'BEGIN { printf "%.1f", k / 1024 }')

failures=0
# One line of the summary: measure, figure, comparison (le, ge, is or none), target.
row() {
    local result="(no target)"
    if [ "$3" = is ]; then
        if [ "$2" = "$4" ]; then result=PASS; else result=MISS; failures=$((failures + 1)); fi
    elif [ "$3" != none ]; then
        if awk -v f="$2" -v t="$4" -v op="$3" 'BEGIN { exit !(op == "le" ? f <= t : f >= t) }'
        then
            result=PASS
        else
            result=MISS
            failures=$((failures + 1))
        fi
    fi
    local target=$4
    [ "$3" = le ] && target="<= $4"
    [ "$3" = ge ] && target=">= $4"
    printf '%-46s %8s %9s  %s\n' "$1" "$2" "$target" "$result"
}

echo
echo "wall-clock medians of $runs runs (all runs in microseconds), processor time in brackets:"
echo "  cat > file:               $(seconds "$cat_time") [$(seconds "$cat_cpu_time")] (${cat_wall[*]})"
echo "  plenmor-join > file:      $(seconds "$join_time") [$(seconds "$join_cpu_time")] (${join_wall[*]})"
echo "  plenmor-join -o file:     $(seconds "$join_file_time") (${file_wall[*]})"
echo "  cat > file, then fsync:   $(seconds "$cat_sync_time") (${cat_sync_wall[*]})"
echo "  cat > /dev/null:          $(seconds "$cat_null_time") (${cat_null_wall[*]})"
echo "  plenmor-join > /dev/null: $(seconds "$join_null_time") (${null_wall[*]})"
echo "  gawk > file:              $(seconds "$awk_time") (${awk_wall[*]})"
echo "the GBK file ($gbk_bytes bytes) in a GBK join, nothing to convert:"
echo "  cat > file:               $(seconds "$cat_gbk_time") (${cat_gbk_wall[*]})"
echo "  plenmor-join --convert:   $(seconds "$convert_join_time") (${convert_join_wall[*]})"
echo "converting it to UTF-8:"
echo "  iconv > file:             $(seconds "$iconv_time") [$(seconds "$iconv_cpu_time")] (${iconv_wall[*]})"
echo "  plenmor-join --convert:   $(seconds "$convert_time") [$(seconds "$convert_cpu_time")] (${convert_wall[*]})"
echo "peak memory:               $peak_kib KiB for $output_bytes output bytes"
echo "peak memory, big join:     $big_peak_kib KiB for $big_bytes output bytes"
echo
printf '%-46s %8s %9s  %s\n' measure figure target result
# cat copies file to file inside the kernel (copy_file_range), which a joiner that must read,
# normalise and write cannot: it is held to 1.5 there, and to 1.15 where both read every byte,
# plenmor-join > /dev/null / cat > /dev/null below.
row "plenmor-join > file time / cat > file time" "$time_ratio" le 1.5
row "  the same in processor time (user + system)" "$cpu_ratio" none "-"
row "plenmor-join -o file time / cat > file time" "$file_ratio" le 1.5
row "  cat > file + fsync time / cat > file time" "$sync_ratio" none "-"
row "plenmor-join -o file / cat > file + fsync" "$file_sync_ratio" le 1.5
row "telling / opening and joining, Chinese text" "$telling_prose" le 0.05
row "  the same, random GBK pairs (read well nowhere)" "$telling_pairs" none "-"
row "plenmor-join > /dev/null / cat > /dev/null" "$null_ratio" le 1.15
row "plenmor-join > file time / gawk > file time" "$awk_ratio" none "-"
row "GBK in a GBK join: --convert / cat, same file" "$convert_join_ratio" le 1.5
row "GBK to UTF-8: plenmor-join --convert / iconv" "$convert_ratio" le 1
row "  the same in processor time (user + system)" "$convert_cpu_ratio" none "-"
row "converted output identical to iconv's" "$converted_identical" is yes
row "peak memory (MB), 500 MB join" "$peak_mb" le 64
row "peak memory (MB), 2 GB join" "$big_peak_mb" le 64
row "normalise+append / memcpy, ASCII, one 64 MB" "$ascii_ratio" ge 0.25
row "normalise+append / memcpy, GBK, one 64 MB" "$gbk_ratio" ge 0.25
row "normalise+append / memcpy, ASCII, 2 MiB files" "$ascii_files_ratio" ge 0.25
row "normalise+append / memcpy, GBK, 2 MiB files" "$gbk_files_ratio" ge 0.25
row "normalise in pieces / memcpy, ASCII" "$ascii_pieces_ratio" none "-"
row "normalise in pieces / memcpy, GBK" "$gbk_pieces_ratio" none "-"
row "output identical to the reference (both ways)" "$identical" is yes

exit $((failures > 0))
