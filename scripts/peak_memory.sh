#!/usr/bin/env bash
# Measures the renderer's peak resident memory for the figure sizes the
# renderer page's table lists: for each size and depth, the largest of the
# k- and phi-based draws at 1, 4 and 8 samples a side, with the PNG written
# (GNU time's maximum resident set size). Prints the table's rows in MiB.
#
#   bash scripts/peak_memory.sh [RENDERER]    (default build/src/kestrune-render)
set -euo pipefail
cd "$(dirname "$0")/.."
renderer=${1:-build/src/kestrune-render}
[ -x /usr/bin/time ] || { echo "peak_memory.sh needs GNU time (the Debian package time)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "threads: $(nproc), load: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "| size | 8 bits a channel | 16 bits a channel |"
echo "|---|---|---|"
for size in 512 1024 2048 4096 8192; do
    row="| $size"
    for depth in 8 16; do
        most=0
        for draw in k phi; do
            for samples in 1 4 8; do
                /usr/bin/time -f %M -o "$work/kib" "$renderer" --size "$size" --supersample "$samples" \
                    --depth "$depth" --draw "$draw" --out "$work/figure.png" 2>/dev/null
                kib=$(tail -n 1 "$work/kib")
                [ "$kib" -gt "$most" ] && most=$kib
            done
        done
        row+=" | $(( (most + 1023) / 1024 )) MiB"
    done
    echo "$row |"
done
