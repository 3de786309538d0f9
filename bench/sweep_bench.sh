#!/usr/bin/env bash
# Figures per second for a 100-figure k sweep written as PNG files: one
# sweep in one process against 100 separate processes, one figure each,
# run back to back. Usage: bench/sweep_bench.sh [path to kestrune-render]
set -euo pipefail
render=${1:-build/src/kestrune-render}
[ -x "$render" ] || { echo "no renderer at $render (build first)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/sweep" "$work/single"

now() { date +%s.%N; }
rate() { awk -v n=100 -v t="$1" 'BEGIN { printf "%.1f figures/s (%.2f s for 100)", n / t, t }'; }

start=$(now)
"$render" --sweep k1=100:10000:100 --out "$work/sweep/k{k1}.png"
sweep=$(awk -v a="$start" -v b="$(now)" 'BEGIN { print b - a }')

start=$(now)
for k in $(seq 100 100 10000); do
    "$render" --set k1="$k" --out "$work/single/k$k.png"
done
single=$(awk -v a="$start" -v b="$(now)" 'BEGIN { print b - a }')

for f in "$work"/sweep/*.png; do
    cmp -s "$f" "$work/single/${f##*/}" || { echo "the sweep's ${f##*/} differs from the single run's" >&2; exit 1; }
done
echo "one sweep:     $(rate "$sweep")"
echo "100 processes: $(rate "$single")"
