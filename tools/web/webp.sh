#!/bin/sh
# The game's pictures as lossy WebP (quality 90, the alpha kept lossless,
# sharp colour edges) for the browser benchmark's comparison with the
# lossless ones the site ships (host/web/site_pictures.js): OUT/lossy/, one
# .webp for each .png of RESOURCE_DIR. Pictures already made and newer than
# their PNG are kept. Prints OUT.
#   tools/web/webp.sh RESOURCE_DIR OUT
set -eu
src="$1"
out="$2"
command -v cwebp >/dev/null || { echo "webp.sh: cwebp is missing (Debian's webp package)" >&2; exit 1; }
mkdir -p "$out/lossy"
for png in "$src"/*.png; do
    webp="$out/lossy/$(basename "$png" .png).webp"
    [ "$webp" -nt "$png" ] || printf '%s\n' "$png $webp"
done | xargs -r -n 2 -P "${DRESSUP_JOBS:-6}" sh -c '
    cwebp -quiet -mt -q 90 -alpha_q 100 -m 6 -sharp_yuv "$0" -o "$1.part" && mv "$1.part" "$1"' ||
    { echo "webp.sh: cwebp failed" >&2; exit 1; }
echo "$out"
