#!/usr/bin/env bash
# Runs two builds of a benchmark in alternation and prints, per benchmark,
# the fastest, the median and the slowest run of each. On a shared machine
# whose speed drifts, only figures taken this way compare two builds.
#
#   bench/alternate.sh OLD_BINARY NEW_BINARY [ROUNDS] [FILTER]
#   bench/alternate.sh old/bench/cppscanner_bench build/Release/bench/cppscanner_bench 10 'FullParse|ScanOnly'
set -euo pipefail
[ $# -ge 2 ] || { sed -n '2,7p' "$0"; exit 2; }
old=$1 new=$2 rounds=${3:-10} filter=${4:-.}
runs=$(mktemp)
trap 'rm -f "$runs"' EXIT
for ((r = 0; r < rounds; ++r)); do
    for side in old new; do
        bin=$old
        [ "$side" = new ] && bin=$new
        "$bin" --benchmark_filter="$filter" 2>/dev/null |
            awk -v s="$side" '/^BM_/ { print s, $1, $2, $3 }' >>"$runs"
    done
done
# One line per side and benchmark: fastest, median and slowest time.
sort -k1,1 -k2,2 -k3,3g "$runs" | awk '
    function flush() {
        if (n) printf "%-4s %-55s n=%d  fastest %s  median %s  slowest %s %s\n",
            side, bm, n, t[1], (n % 2 ? t[(n + 1) / 2] : (t[n / 2] + t[n / 2 + 1]) / 2), t[n], unit
    }
    { if ($1 != side || $2 != bm) { flush(); side = $1; bm = $2; n = 0 } t[++n] = $3; unit = $4 }
    END { flush() }'
