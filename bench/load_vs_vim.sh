#!/usr/bin/env bash
# Whole-process load of the c100 corpus (start, load, exit): the document's
# load_bench --open against vim -u NONE -i NONE -n -es -c q, alternating in one
# run, and the ratio of the medians (above 1: the document loads faster).
# Skips (exit 0) when vim is not installed.
#
#   bench/load_vs_vim.sh [BUILD_DIR] [ROUNDS]      (default build/Release, 9)
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$top/build/Release}
rounds=${2:-9}
bin=$build/bench/load_bench
[ -x "$bin" ] || { echo "no $bin: build the benchmarks first" >&2; exit 2; }
if ! command -v vim >/dev/null 2>&1; then
    echo "vim not installed: comparison skipped"
    exit 0
fi
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
file=$dir/c100.c
"$bin" --write-c100 "$file"
cat "$file" >/dev/null # in the page cache for both
seconds() { # the wall time of one run of the command
    local t0 t1
    t0=$(date +%s.%N)
    "$@" >/dev/null 2>&1 </dev/null
    t1=$(date +%s.%N)
    awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }' 
}
ours=() theirs=()
for ((r = 0; r < rounds; ++r)); do
    ours+=("$(seconds "$bin" --open "$file")")
    theirs+=("$(seconds vim -u NONE -i NONE -n -es -c q "$file")")
done
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
mb=$(($(stat -c %s "$file") / 1000000))
o=$(median "${ours[@]}") v=$(median "${theirs[@]}")
printf 'file %d MB, %d rounds alternating\n' "$mb" "$rounds"
awk -v mb="$mb" -v o="$o" -v v="$v" 'BEGIN {
    printf "document  median %.3f s  (%.0f MB/s)\n", o, mb / o
    printf "vim       median %.3f s  (%.0f MB/s)\n", v, mb / v
    printf "ratio vim/document %.2f\n", v / o
}' 
