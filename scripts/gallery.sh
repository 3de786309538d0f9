#!/usr/bin/env bash
# The gallery (docs/gallery.md, docs/gallery/*.png): the figure each draw,
# each of the phi-based draw's rules and each region mask makes, drawn by the
# renderer and kept small by taking every other pixel of every other row
# (ImageMagick's -sample: no filtering, so each kept pixel is the figure's own).
#
#   bash scripts/gallery.sh [RENDERER]          draw the gallery again
#   bash scripts/gallery.sh --check RENDERER    fail unless the gallery is what the
#                                               renderer draws now (the test gallery_pixels)
#
# The check compares the SHA-256 of the decoded pixels, not the files' bytes,
# so another PNG encoder does not break it. RENDERER defaults to
# build/src/kestrune-render.
set -euo pipefail
cd "$(dirname "$0")/.."

check=false
if [ "${1:-}" = --check ]; then
    check=true
    shift
fi
render=${1:-build/src/kestrune-render}
[ -x "$render" ] || { echo "gallery: no renderer at $render (cmake --build --preset default --target kestrune-render)" >&2; exit 2; }

# name | the renderer's options | what the figure shows
figures=(
    "k-bernoulli|--draw k|k-based draw, spiral type 0 (Bernoulli's): the default panel"
    "k-archimedean|--type 1 --draw k|k-based draw, spiral type 1 (Archemedes's)"
    "k-ring|--set annulus1=240 --set annulus2=160 --draw k|k-based draw whose second pass has a ring, from 160 to 240 px"
    "p-bernoulli|--draw p|p-based draw, spiral type 0"
    "p-archimedean|--type 1 --draw p|p-based draw, spiral type 1"
    "phi-sawtooth-mask0|--mask 0 --draw phi|phi-based draw, sector sawtooth (phi1 0), mask 0 中抜き: outside the radius"
    "phi-sawtooth-mask1|--mask 1 --draw phi|phi-based draw, sector sawtooth, mask 1 外抜き (the default): inside the radius"
    "phi-sawtooth-mask2|--mask 2 --draw phi|phi-based draw, sector sawtooth, mask 2: the annulus"
    "phi-colour|--set phi1=10 --draw phi|phi-based draw, colour classification (phi1 not 0)"
    "phi-archimedean|--type 1 --draw phi|phi-based draw, Archimedean sum (spiral type 1)"
    "k-then-phi|--draw k --draw phi|k-based then phi-based draw: the phi-based draw reads the phi1 (7) the k-based draw wrote, so it classifies colours"
)

page() {
    cat <<'HEAD'
# Gallery

The figure each draw, each rule of the phi-based draw and each region mask
makes from the default panel, with the renderer's options that make it
(`kestrune-render OPTIONS --out fig.png`). Shown at half size: every other
pixel of every other row, so each pixel here is the figure's own.
`bash scripts/gallery.sh` draws them again; the test `gallery_pixels` fails
when the renderer no longer draws them.

| figure | options | what it shows |
|---|---|---|
HEAD
    local entry name args caption
    for entry in "${figures[@]}"; do
        IFS='|' read -r name args caption <<<"$entry"
        echo "| ![$name](gallery/$name.png) | \`$args\` | $caption |"
    done
    printf '\n[Back to the README](../README.md)\n'
}

pixels() { convert "$1" -depth 8 rgb:- | sha256sum | cut -d' ' -f1; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p docs/gallery
status=0
for entry in "${figures[@]}"; do
    IFS='|' read -r name args _ <<<"$entry"
    # shellcheck disable=SC2086  # the options are words
    "$render" $args --out "$tmp/full.png"
    convert "$tmp/full.png" -sample 50% -strip "$tmp/$name.png"
    if ! $check; then
        mv "$tmp/$name.png" "docs/gallery/$name.png"
    elif [ ! -f "docs/gallery/$name.png" ] || [ "$(pixels "$tmp/$name.png")" != "$(pixels "docs/gallery/$name.png")" ]; then
        echo "gallery: docs/gallery/$name.png is not what '$render $args' draws now" >&2
        status=1
    fi
done
page >"$tmp/gallery.md"
if ! $check; then
    mv "$tmp/gallery.md" docs/gallery.md
    echo "gallery: ${#figures[@]} figures in docs/gallery/, page docs/gallery.md"
elif ! cmp -s "$tmp/gallery.md" docs/gallery.md; then
    echo "gallery: docs/gallery.md is not the page scripts/gallery.sh writes" >&2
    status=1
fi
if [ "$status" -ne 0 ]; then
    echo "gallery: run bash scripts/gallery.sh to draw the gallery again" >&2
elif $check; then
    echo "gallery: ${#figures[@]} figures, pixels as the renderer draws them"
fi
exit "$status"
