#!/usr/bin/env bash
# A kit's cost per sample against one large figure's, in the same run: the
# default ladder (20 to 130 px/deg in 3 % steps, 67 rungs of 200 to 1300
# pixels) of a 10° figure with 4 × 4 samples written as a fresh kit, the
# same sizes written by a sweep of the size (one figure drawn at a time),
# and one 2048 × 2048 figure with 4 × 4 samples written to a PNG; each the best
# of RUNS (default 3) whole processes, taken in turn. The ratio of the two
# costs per sample is the kit's promise: at most 1.5. The files go to the
# project's own disk (a folder under build/ unless KIT_BENCH_DIR names
# another), since a memory file system would hide what making them durable
# costs.
# Usage: bench/kit_bench.sh [path to kestrune-render] [draw: k|phi|p]
set -euo pipefail
render=${1:-build/src/kestrune-render}
draw=${2:-k}
runs=${RUNS:-3}
[ -x "$render" ] || { echo "no renderer at $render (build first)" >&2; exit 1; }
parent=${KIT_BENCH_DIR:-build}
[ "$(stat -f -c %T "$parent")" = tmpfs ] && echo "note: $parent is a memory file system" >&2
work=$(mktemp -d -p "$parent" kit-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT

now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$(now)" 'BEGIN { print b - a }'; }
least() { awk -v a="$1" -v b="$2" 'BEGIN { print (a == "" || b < a) ? b : a }'; }

# The ladder's sizes, for the same rungs written by a sweep of the size:
# one figure drawn at a time, each encoded while the next is drawn.
"$render" --draw "$draw" --kit "$work/sizes" --deg 10 --supersample 1
sizes=$(jq -r '[.figures[0].rungs[].size] | join(",")' "$work/sizes/kit.json")

kit="" figure="" sweep=""
for run in $(seq "$runs"); do
    rm -rf "$work/kit" "$work/figure.png" "$work/sweep"
    start=$(now)
    "$render" --draw "$draw" --kit "$work/kit" --deg 10
    kit=$(least "$kit" "$(elapsed "$start")")
    mkdir "$work/sweep"
    start=$(now)
    "$render" --draw "$draw" --sweep size="$sizes" --supersample 4 --out "$work/sweep/{size}.png"
    sweep=$(least "$sweep" "$(elapsed "$start")")
    start=$(now)
    "$render" --draw "$draw" --size 2048 --supersample 4 --out "$work/figure.png"
    figure=$(least "$figure" "$(elapsed "$start")")
done

# Samples: 16 a pixel, over every rung's pixels; 2048² × 16 for the figure.
pixels=$(jq '[.figures[0].rungs[].size | . * .] | add' "$work/kit/kit.json")
rungs=$(jq '.figures[0].rungs | length' "$work/kit/kit.json")
awk -v k="$kit" -v s="$sweep" -v f="$figure" -v p="$pixels" -v n="$rungs" -v load="$(cut -d' ' -f1-3 /proc/loadavg)" 'BEGIN {
    kit = k / (p * 16) * 1e9; fig = f / (2048 * 2048 * 16) * 1e9
    printf "kit:    %d rungs, %.1f M samples, %.2f s, %.2f ns a sample\n", n, p * 16 / 1e6, k, kit
    printf "sweep:  the same sizes by --sweep size, %.2f s, %.2f ns a sample\n", s, s / (p * 16) * 1e9
    printf "figure: 2048 x 2048 x 16, %.1f M samples, %.2f s, %.2f ns a sample\n", 2048 * 2048 * 16 / 1e6, f, fig
    printf "kit / figure per sample: %.2f (load average %s)\n", kit / fig, load
}'
