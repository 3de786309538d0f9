#!/usr/bin/env bash
# The gallery (docs/gallery.md, docs/gallery/*.png): the figure each draw,
# each of the phi-based draw's rules and each region mask makes, drawn by the
# renderer and kept small by taking every other pixel of every other row
# (ImageMagick's -sample: no filtering, so each kept pixel is the figure's own);
# then a figure drawn plain and with 4 × 4 samples a pixel, shown 1:1, and a
# crop of each magnified by repeating pixels (-sample again).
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

# Plain and anti-aliased: name | the renderer's options | ImageMagick's
# options for the picture shown | what it shows. 256 pixels a side is small
# enough to show 1:1 beside each other; the crop is a stretch of slanted
# edges in the lower left, away from the centre.
crop="-crop 32x32+40+180 +repage -sample 800%"
sampled=(
    "plain-256|--size 256|-strip|plain: one sample a pixel, 256 × 256, shown 1:1"
    "supersample4-256|--size 256 --supersample 4|-strip|anti-aliased: 4 × 4 samples a pixel, 256 × 256, shown 1:1"
    "plain-256-crop|--size 256|$crop -strip|plain, the 32 × 32 pixels at (40, 180), magnified 8 ×"
    "supersample4-256-crop|--size 256 --supersample 4|$crop -strip|anti-aliased, the same 32 × 32 pixels, magnified 8 ×"
)

# One picture of the page, 1:1: its width and height are its pixels (each of
# them 256 a side, the crops 32 × 8), so the page does not scale it.
side=256
shown() {
    echo "<img src=\"gallery/$1.png\" width=\"$side\" height=\"$side\" alt=\"$2\">"
}

sampled_page() {
    cat <<'TEXT'

## Anti-aliased figures

The default panel's k-based draw at 256 × 256, plain and with
`--supersample 4` (each pixel the mean of 4 × 4 samples, in linear light).
The plain figure's edges are stair steps, one pixel high; the anti-aliased
figure's edges take in-between grays and run smooth.

TEXT
    local entry name args post caption
    local -a names captions
    for entry in "${sampled[@]}"; do
        IFS='|' read -r name args post caption <<<"$entry"
        names+=("$name")
        captions+=("$caption")
    done
    echo "| ${captions[0]} | ${captions[1]} |"
    echo "|---|---|"
    echo "| $(shown "${names[0]}" "${captions[0]}") | $(shown "${names[1]}" "${captions[1]}") |"
    cat <<'TEXT'

These two are shown 1:1: the page gives each picture its own width and
height in pixels, so one pixel of the figure is one pixel of the page. A
browser zoom other than 100 % or a HiDPI display (two or more device pixels
to a page pixel) scales them again and blurs the plain figure's steps too;
to see the pixels as the renderer wrote them, open the PNGs in an image
viewer at 100 %, or look at the crops below.

The same 32 × 32 pixels of each, **magnified 8 ×** by repeating each pixel
8 × 8 times (no smoothing), so each square below is one pixel of the figure:

TEXT
    echo "| ${captions[2]} | ${captions[3]} |"
    echo "|---|---|"
    echo "| $(shown "${names[2]}" "${captions[2]}") | $(shown "${names[3]}" "${captions[3]}") |"
    cat <<'TEXT'

Made by (`convert` is ImageMagick's):

    kestrune-render --size 256 --out plain-256.png
    kestrune-render --size 256 --supersample 4 --out supersample4-256.png
    convert plain-256.png -crop 32x32+40+180 +repage -sample 800% plain-256-crop.png
    convert supersample4-256.png -crop 32x32+40+180 +repage -sample 800% supersample4-256-crop.png

With 4 × 4 samples every grating edge away from the centre gets in-between
values: a pixel whose 16 samples are not all one colour shows a gray
strictly between theirs (`tests/light_test.cpp` checks it on the drawn
figure). Near the centre the grating's stripes are narrower than a pixel, and
the anti-aliased figure shows their mean there, where the plain one shows
whichever stripe its one sample meets.
TEXT
}

page() {
    cat <<'HEAD'
# Gallery

The figure each draw, each rule of the phi-based draw and each region mask
makes from the default panel, with the renderer's options that make it
(`kestrune-render OPTIONS --out fig.png`). Shown at half size: every other
pixel of every other row, so each pixel here is the figure's own. Below
them, [a figure plain and anti-aliased](#anti-aliased-figures), shown 1:1.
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
    sampled_page
    printf '\n[Back to the README](../README.md)\n'
}

pixels() { convert "$1" -depth 8 rgb:- | sha256sum | cut -d' ' -f1; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p docs/gallery
status=0
make() {
    local name=$1 args=$2 post=$3
    # shellcheck disable=SC2086  # the options are words
    "$render" $args --out "$tmp/full.png"
    # shellcheck disable=SC2086
    convert "$tmp/full.png" $post "$tmp/$name.png"
    if ! $check; then
        mv "$tmp/$name.png" "docs/gallery/$name.png"
    elif [ ! -f "docs/gallery/$name.png" ] || [ "$(pixels "$tmp/$name.png")" != "$(pixels "docs/gallery/$name.png")" ]; then
        echo "gallery: docs/gallery/$name.png is not what '$render $args' draws now" >&2
        status=1
    fi
}
for entry in "${figures[@]}"; do
    IFS='|' read -r name args _ <<<"$entry"
    make "$name" "$args" "-sample 50% -strip"
done
for entry in "${sampled[@]}"; do
    IFS='|' read -r name args post _ <<<"$entry"
    make "$name" "$args" "$post"
done
page >"$tmp/gallery.md"
if ! $check; then
    mv "$tmp/gallery.md" docs/gallery.md
    echo "gallery: $((${#figures[@]} + ${#sampled[@]})) figures in docs/gallery/, page docs/gallery.md"
elif ! cmp -s "$tmp/gallery.md" docs/gallery.md; then
    echo "gallery: docs/gallery.md is not the page scripts/gallery.sh writes" >&2
    status=1
fi
if [ "$status" -ne 0 ]; then
    echo "gallery: run bash scripts/gallery.sh to draw the gallery again" >&2
elif $check; then
    echo "gallery: $((${#figures[@]} + ${#sampled[@]})) figures, pixels as the renderer draws them"
fi
exit "$status"
