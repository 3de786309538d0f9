#!/usr/bin/env bash
# A 100-figure k sweep written as PNG files with a manifest: its time per
# figure, and that time over the warm k-based draw's (BM_KDraw/type0_default,
# the fast path) measured in the same run; then one sweep in one process
# against 100 separate processes, one figure each, run back to back.
# The files go to the project's own disk (a folder under build/ unless
# SWEEP_BENCH_DIR names another), since a memory file system would hide
# what making them durable costs.
# Usage: bench/sweep_bench.sh [path to kestrune-render] [path to kestrune_bench]
set -euo pipefail
render=${1:-build/src/kestrune-render}
bench=${2:-build/bench/kestrune_bench}
[ -x "$render" ] || { echo "no renderer at $render (build first)" >&2; exit 1; }
parent=${SWEEP_BENCH_DIR:-build}
[ "$(stat -f -c %T "$parent")" = tmpfs ] && echo "note: $parent is a memory file system" >&2
work=$(mktemp -d -p "$parent" sweep-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir "$work/sweep" "$work/single"

now() { date +%s.%N; }
rate() { awk -v n=100 -v t="$1" 'BEGIN { printf "%.1f figures/s (%.2f s for 100, %.1f ms a figure)", n / t, t, 1000 * t / n }'; }

# The best of three sweeps, each into a fresh folder and manifest.
sweep=""
for run in 1 2 3; do
    rm -rf "$work/sweep" && mkdir "$work/sweep"
    start=$(now)
    "$render" --sweep k1=100:10000:100 --out "$work/sweep/k{k1}.png" --manifest "$work/sweep/manifest.csv"
    t=$(awk -v a="$start" -v b="$(now)" 'BEGIN { print b - a }')
    sweep=$(awk -v a="$sweep" -v b="$t" 'BEGIN { print (a == "" || b < a) ? b : a }')
done

draw=""
if [ -x "$bench" ]; then
    draw=$("$bench" --benchmark_filter='BM_KDraw/type0_default$' --benchmark_repetitions=5 \
        --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null |
        awk -F, '/_median/ { print $3 }')  # real time, in ms
fi

start=$(now)
for k in $(seq 100 100 10000); do
    "$render" --set k1="$k" --out "$work/single/k$k.png"
done
single=$(awk -v a="$start" -v b="$(now)" 'BEGIN { print b - a }')

for f in "$work"/sweep/*.png; do
    cmp -s "$f" "$work/single/${f##*/}" || { echo "the sweep's ${f##*/} differs from the single run's" >&2; exit 1; }
done
echo "one sweep:     $(rate "$sweep")"
if [ -n "$draw" ]; then
    awk -v t="$sweep" -v d="$draw" \
        'BEGIN { printf "warm k draw:   %.2f ms; a sweep figure is %.2f times that\n", d, 1000 * t / 100 / d }'
fi
echo "100 processes: $(rate "$single")"
